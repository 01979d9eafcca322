#pragma once
// "/select-staff": who serves at the chosen branch. The members of the branch
// as cards; a tap, after the member's PIN where one is set, chooses the
// member and opens the table map.
#include "core/auth/auth_state.h"
#include "core/state/async_value.h"
#include "core/state/provider.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vpos {

class SelectionBackground;

// Columns of the staff grid for the width available to it.
int staffGridColumns(int width);
// The avatar colour of the member at `index` in the list.
QColor staffAvatarColor(int index);

class StaffSelectionScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffSelectionScreen(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void onAuth(const state::AsyncValue<AuthState>& auth);
    void rebuild();
    bool isNarrow() const;
    QWidget* buildPlainLoading();
    QWidget* buildMessage(const QString& text, bool onBackground);
    QWidget* buildStaffFailure(const QString& error);
    QWidget* buildStaffSelection(const std::vector<StaffMember>& staff);
    QWidget* buildNoStaff();
    QWidget* makeLeaveButton(bool filledChangeBranch);
    void retry();
    QCoro::Task<> selectMember(StaffMember member);
    QCoro::Task<> changeBranch();
    QCoro::Task<> signOut();

    state::AsyncValue<AuthState> m_auth;
    std::optional<QString> m_branchId;  // whose staff list is watched
    state::AsyncValue<std::vector<StaffMember>> m_staff;
    state::Subscription m_staffSubscription;
    QString m_companyName = QStringLiteral("Vaskorine POS");
    SelectionBackground* m_background = nullptr;
    QPointer<QWidget> m_content;
    bool m_narrow = false;
    bool m_redirectScheduled = false;
    bool m_busy = false;
};

}  // namespace vpos
