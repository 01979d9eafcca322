#pragma once
// "/select-branch": the branches the signed-in account may work in, as cards.
// A tap chooses the branch; an account with exactly one branch never sees the
// list, its branch is chosen at once.
#include "core/auth/auth_state.h"
#include "core/models/company_settings.h"
#include "core/state/async_value.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

namespace vpos {

class SelectionBackground;

class BranchSelectionScreen : public QWidget {
    Q_OBJECT
public:
    explicit BranchSelectionScreen(QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* buildLoading();
    QWidget* buildFailure(const QString& error);
    QWidget* buildBranchCard(const std::vector<UserBranch>& branches);
    void scheduleAutomaticChoice(const QString& branchId);
    QCoro::Task<> chooseBranch(QString branchId);
    QCoro::Task<> signOut();

    state::AsyncValue<AuthState> m_auth;
    SelectionBackground* m_background = nullptr;
    QPointer<QWidget> m_content;
    bool m_autoChoiceScheduled = false;
    bool m_busy = false;
};

}  // namespace vpos
