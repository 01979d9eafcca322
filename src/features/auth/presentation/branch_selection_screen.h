#pragma once
// "/select-branch": the branches the signed-in account may work in, as tiles.
// A tap chooses the branch; an account with exactly one branch never sees the
// list, its branch is chosen at once.
//
// Built once: the sign-in face (a spinner, or the sign-in's failure) and the
// branch card, whose tiles are reused when the list comes again.
#include "core/auth/auth_state.h"
#include "core/state/async_value.h"
#include "shared/screen/screen_task.h"

#include <QWidget>

#include <vector>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace vpos {

class AppIconTile;
class CountBadge;
class ElidedLabel;
class LoadingIndicator;
class SelectionBackground;
class SelectionCard;

class BranchSelectionScreen : public QWidget {
    Q_OBJECT
public:
    explicit BranchSelectionScreen(QWidget* parent = nullptr);

private:
    class BranchTile;
    QWidget* buildSignInFace();
    QWidget* buildBranchCard();
    void resizeEvent(QResizeEvent* event) override;
    void render();
    void renderBranches(const std::vector<UserBranch>& branches);
    ScreenTask chooseBranch(QString branchId);
    ScreenTask signOut();

    state::AsyncValue<AuthState> m_auth;
    bool m_autoChoiceScheduled = false;
    bool m_autoChoiceFailed = false;  // the one branch could not be stored: its tile is offered
    BusyFlag m_busy;

    SelectionBackground* m_background = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_signInFace = nullptr;
    LoadingIndicator* m_spinner = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_cardPage = nullptr;
    SelectionCard* m_card = nullptr;
    AppIconTile* m_appIcon = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_question = nullptr;
    bool m_narrow = false;
    CountBadge* m_count = nullptr;
    QLabel* m_noBranch = nullptr;
    QVBoxLayout* m_tileList = nullptr;
    std::vector<BranchTile*> m_tiles;
};

}  // namespace vpos
