#pragma once
// "/select-staff": who serves at the chosen branch. The members of the branch
// as tiles; a tap, after the member's PIN where one is set, chooses the
// member and opens the table map.
//
// The page is built once: the sign-in face (a spinner, or the sign-in's
// failure), and the staff view (AsyncView) whose content is the staff card
// with its reused tiles, or the card for a branch without staff. A change of
// the sign-in, the staff list or the company settings sets properties.
#include "core/auth/auth_state.h"
#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "shared/screen/screen_task.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QStackedLayout;
class QStackedWidget;

namespace vpos {

class AppIconTile;
class AsyncView;
class CountBadge;
class ElidedLabel;
class LoadingIndicator;
class MaterialButton;
class SelectionBackground;
class SelectionCard;
class StaffGrid;

// Columns of the staff grid for the width available to it.
int staffGridColumns(int width);
// The avatar colour of the member at `index` in the list.
QColor staffAvatarColor(int index);
// The name lines of a member's tile: first name over last name; a member
// with only one of them has one line (no gap where the other would be).
QStringList staffTileNameLines(const StaffMember& member);

class StaffSelectionScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffSelectionScreen(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* buildSignInFace();
    QWidget* buildStaffCard();
    QWidget* buildNoStaffCard();
    QWidget* buildFailureCard();
    MaterialButton* makeLeaveButton();

    void onAuth(const state::AsyncValue<AuthState>& auth);
    void render();
    void renderStaff(const std::vector<StaffMember>& staff);
    void renderLeaveButtons();
    void renderDensity();
    bool isNarrow() const;
    void retry();

    ScreenTask selectMember(StaffMember member);
    ScreenTask changeBranch();
    ScreenTask signOut();

    // Watched state.
    state::AsyncValue<AuthState> m_auth;
    std::optional<QString> m_branchId;  // whose staff list is watched
    state::Subscription m_staffSubscription;
    bool m_redirectScheduled = false;
    bool m_narrow = false;
    BusyFlag m_busy;

    // Built once.
    SelectionBackground* m_background = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_signInFace = nullptr;
    LoadingIndicator* m_signInSpinner = nullptr;
    QLabel* m_signInMessage = nullptr;
    AsyncView* m_staffView = nullptr;
    QStackedWidget* m_cards = nullptr;
    QWidget* m_staffScroll = nullptr;
    SelectionCard* m_staffCard = nullptr;
    AppIconTile* m_appIcon = nullptr;
    ElidedLabel* m_companyName = nullptr;
    QLabel* m_question = nullptr;
    CountBadge* m_count = nullptr;
    StaffGrid* m_grid = nullptr;
    std::vector<MaterialButton*> m_leaveButtons;  // one per card that offers the way out
    // Made when first needed.
    QWidget* m_noStaffScroll = nullptr;
    SelectionCard* m_noStaffCard = nullptr;
    SelectionCard* m_failureCard = nullptr;
    QLabel* m_failureText = nullptr;
    LoadingIndicator* m_staffSpinner = nullptr;
};

}  // namespace vpos
