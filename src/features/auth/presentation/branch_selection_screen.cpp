/*
 * Lets the user pick the branch to work at, and picks it for them when there is just one. The
 * company settings supply the background's hero image; the auth state is kept in m_auth and drawn
 * by render(). That method decides between the sign-in face (loading, error or automatic choice)
 * and the card with its tiles, which are reused from one list to the next. Choosing and signing
 * out both need a hold on m_busy and return at once without it; on success each moves on through
 * the router.
 */
#include "features/auth/presentation/branch_selection_screen.h"

#include "core/auth/auth_provider.h"
#include "core/providers/company_settings_provider.h"
#include "core/routing/routes.h"
#include "features/auth/presentation/selection_page_widgets.h"
#include "shared/routing/app_router.h"
#include "shared/screen/reused_tiles.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/centered_scroll_view.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace vpos {

namespace {
const char* const kBranchIcon = "storefront";
constexpr LogCategory lcBranch("BranchSelectionScreen");
}  // namespace

// One branch: a blue square with the branch icon, the name (two lines at
// most) and an arrow. A tile is reused for whichever branch stands at its place.
class BranchSelectionScreen::BranchTile : public QAbstractButton {
public:
    explicit BranchTile(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(86);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const QString& branchId() const { return m_id; }
    void setBranch(const UserBranch& branch)
    {
        // The id alone is not enough: a renamed branch keeps its id but has to be drawn again.
        if (branch.id == m_id && branch.name == text())
            return;
        m_id = branch.id;
        setObjectName(QStringLiteral("branch-") + branch.id);
        setText(branch.name);
        setAccessibleName(branch.name);
        update();
    }
    QSize sizeHint() const override { return {320, 86}; }

protected:
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        // Icon and arrow are anchored at the two ends, and the name gets the room between. At the
        // height of 86 the 54 px square sits at y = 16, equal to its left margin.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintTileFace(p, *this, material::blue());

        // the icon square
        const QRectF square(16, (height() - 54) / 2.0, 54, 54);
        QLinearGradient g(square.topLeft(), square.bottomRight());
        g.setColorAt(0, material::blue(300));
        g.setColorAt(1, material::blue(800));
        QPainterPath sq;
        sq.addRoundedRect(square, 14, 14);
        p.fillPath(sq, g);
        p.setPen(Qt::white);
        p.setFont(icons::font(28));
        p.drawText(square, Qt::AlignCenter, icons::glyph(kBranchIcon));

        // the arrow
        const QRectF arrow(width() - 16 - 28, 0, 28, height());
        p.setPen(theme::color(ColorRole::TextMuted));
        p.setFont(icons::font(28));
        p.drawText(arrow, Qt::AlignCenter, icons::glyph("chevron_right"));

        // the name, two lines at most
        QFont f = font();
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(theme::color(ColorRole::Text));
        // The square ends at 70, so the name starts at 86. In a tile 320 wide the arrow begins at
        // 276, which leaves 276 - 12 - 86 = 178 px for the name.
        const int left = int(square.right()) + 16;
        const int textWidth = int(arrow.left()) - 12 - left;
        // Measured with the font it is painted in; another one would cut the lines at the wrong
        // place.
        const QStringList lines = elidedLines(text(), f, textWidth, 2);
        const int lineHeight = QFontMetrics(f).height();
        // The lines are centred as one block: at a line height of 22, two lines start at 21 and a
        // single one at 32.
        int y = (height() - lineHeight * int(lines.size())) / 2;
        for (const QString& line : lines) {
            p.drawText(QRect(left, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }

private:
    QString m_id;
};

BranchSelectionScreen::BranchSelectionScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BranchSelectionScreen"));
    const SelectionPage page = makeSelectionPage(this);
    m_background = page.background;
    m_pages = page.faces;
    // render() touches the widgets of both faces, so they are built before anything that can call
    // it is connected.
    m_signInFace = buildSignInFace();
    m_pages->addWidget(m_signInFace);
    m_cardPage = buildBranchCard();
    m_pages->addWidget(m_cardPage);

    // The card's opacity depends on whether there is a hero image, so render() has to run again
    // when that changes.
    connect(m_background, &SelectionBackground::imageChanged, this, [this] { render(); });

    auto& c = state::container();
    c.watch(companySettingsProvider, this, [this](const state::AsyncValue<std::optional<CompanySettings>>& settings) {
        // Two things can be absent here: the settings themselves, and a company inside settings
        // that did load. Both pass on no image.
        const std::optional<CompanySettings>* current = settings.valueOrNull();
        m_background->setHeroImageUrl(current && *current ? (*current)->heroImageUrl : std::nullopt);
    });
    c.watch(authStateProvider, this, [this](const state::AsyncValue<AuthState>& auth) {
        // Kept as a member because render() also runs on an image change and after a failed
        // choice, when no new auth state is delivered.
        m_auth = auth;
        render();
    });
}

QWidget* BranchSelectionScreen::buildSignInFace()
{
    const SignInFace face = makeSignInFace("branchLoading", "branchError");
    m_spinner = face.spinner;
    m_error = face.message;
    return face.widget;
}

QWidget* BranchSelectionScreen::buildBranchCard()
{
    m_card = new SelectionCard(m_background, 28);
    auto* v = new QVBoxLayout(m_card);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(12);

    // Title and question give way on a narrow window, so the card never
    // grows wider than the window.
    m_title = new ElidedLabel(QStringLiteral("Standort wählen"), 26, QFont::Bold, ColorRole::Text);
    m_title->setObjectName(QStringLiteral("branchTitle"));
    m_question = new ElidedLabel(QStringLiteral("Wo wird heute gearbeitet?"), 15, QFont::Normal, ColorRole::TextMuted);
    const SelectionHeader header = makeSelectionHeader(m_title, m_question, QString::fromLatin1(kBranchIcon));
    m_appIcon = header.icon;
    m_count = header.count;
    v->addLayout(header.layout);
    v->addSpacing(16);

    // An account without a branch has no way on but signing out: say why.
    m_noBranch = makeLabel(QStringLiteral("Für dieses Konto ist kein Standort verfügbar. Bitte wenden Sie sich an die "
                                          "Verwaltung oder melden Sie sich mit einem anderen Konto an."),
                           15, QFont::Normal, ColorRole::TextMuted);
    m_noBranch->setObjectName(QStringLiteral("noBranchText"));
    m_noBranch->setWordWrap(true);
    // renderBranches() shows it when the list is empty.
    m_noBranch->hide();
    v->addWidget(m_noBranch);
    // The tiles get a layout of their own, so those created later still land above the logout
    // button.
    m_tileList = new QVBoxLayout;
    m_tileList->setContentsMargins(0, 0, 0, 0);
    m_tileList->setSpacing(12);
    v->addLayout(m_tileList);
    v->addSpacing(12);

    MaterialButton* logout = makeLogoutButton();
    connect(logout, &QAbstractButton::clicked, this, [this] { signOut(); });
    v->addWidget(logout);

    // Together with the expanding policy this lets the card fill the window's width up to 720 px.
    m_card->setMaximumWidth(720);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new CenteredScrollView(m_card, 24);
}

// A narrow window: a smaller card header and less space inside the card, as on the staff page.
void BranchSelectionScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool narrow = window()->width() < 600;
    // The measures change only when the width crosses the limit: 599 is narrow, 600 is not. The
    // wide inset and text sizes below repeat those of buildBranchCard() and have to change with
    // them.
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    const int inset = narrow ? 24 : 32;
    m_card->layout()->setContentsMargins(inset, inset, inset, inset);
    m_appIcon->setTileSize(narrow ? 52 : 60);
    m_title->setPixelSize(narrow ? 20 : 26);
    m_question->setPixelSize(narrow ? 14 : 15);
    m_count->setVisible(!narrow);  // the list below shows the branches anyway; the title needs the room
}

void BranchSelectionScreen::render()
{
    // An error that is still held while a new attempt loads counts as loading, so the spinner
    // shows instead of the old message.
    const bool failed = m_auth.hasError() && !m_auth.isLoading();
    const bool loading = !failed && (m_auth.isLoading() || !m_auth.hasValue());
    // Stays empty when there is no user or no branch list, which the card then shows as an account
    // without a branch.
    std::vector<UserBranch> branches;
    if (!failed && !loading && m_auth.value().user && m_auth.value().user->branches)
        branches = *m_auth.value().user->branches;
    // A single branch needs no question, so the spinner stays until the router moves on. Once the
    // automatic choice has failed, the card appears with its one tile.
    const bool single = !failed && !loading && branches.size() == 1 && !m_autoChoiceFailed;
    const bool plain = failed || loading || single;

    m_background->setPlain(plain);
    m_pages->setCurrentWidget(plain ? m_signInFace : m_cardPage);
    renderSignInFace({m_signInFace, m_spinner, m_error}, failed, m_auth.error());
    m_card->setOpaque(!m_background->hasHeroImage());

    if (single && !m_autoChoiceScheduled) {
        // render() can run many times while the choice is under way; the flag keeps each of these
        // from scheduling another.
        m_autoChoiceScheduled = true;
        const QString id = branches.front().id;
        // Put off to the event loop so the choice does not start in the middle of render(). The id
        // is copied because `branches` ends with this call, and `this` as context drops the call
        // if the page is gone by then.
        QTimer::singleShot(0, this, [this, id] { chooseBranch(id); });
    }
    if (!plain)
        renderBranches(branches);
}

void BranchSelectionScreen::renderBranches(const std::vector<UserBranch>& branches)
{
    m_count->setCount(int(branches.size()));
    m_noBranch->setVisible(branches.empty());
    syncTiles(
        m_tiles, branches,
        [this] {
            auto* tile = new BranchTile;
            // The id is read from the tile at the click, not captured here, since the tile may
            // stand for another branch by then.
            connect(tile, &QAbstractButton::clicked, this, [this, tile] { chooseBranch(tile->branchId()); });
            m_tileList->addWidget(tile);
            return tile;
        },
        [](BranchTile* tile, const UserBranch& branch, size_t) { tile->setBranch(branch); });
}

// The id is taken by value: the tile it came from may be given another branch while the coroutine
// waits.
ScreenTask BranchSelectionScreen::chooseBranch(QString branchId)
{
    // Held in the coroutine's frame, so it spans the await and ends with each way out, errors
    // included.
    const BusyHold busy = m_busy.hold();
    if (!busy)
        co_return;
    try {
        co_await state::container().notifier(authStateProvider)->selectBranch(branchId);
    } catch (const std::exception&) {
        // The choice could not be stored: say so; the page takes taps again
        // (also the one branch that was to be chosen by itself).
        showErrorToast(this, QString(), std::current_exception(), lcBranch);
        // Set before render(), which would otherwise take a single branch as still being chosen
        // and keep the spinner.
        m_autoChoiceFailed = true;
        render();
        co_return;
    }
    if (auto* router = AppRouter::of(this))
        router->go(routes::selectStaff());
}

ScreenTask BranchSelectionScreen::signOut()
{
    const BusyHold busy = m_busy.hold();
    if (!busy)
        co_return;
    try {
        co_await state::container().notifier(authStateProvider)->logout();
    } catch (const std::exception&) {
        showErrorToast(this, QString(), std::current_exception(), lcBranch);
        // A failed sign-out leaves the user on this page, and the hold ends here, so the button
        // can be tried again.
        co_return;
    }
    if (auto* router = AppRouter::of(this))
        router->go(routes::login());
}

}  // namespace vpos
