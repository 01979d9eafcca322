/*
 * Shows who can serve at the chosen branch and takes the tapped member on to that branch's map.
 * The constructor builds the widgets first, then watches the company settings, which feed the
 * picture and the name, and the sign-in state, which decides what is on screen. A settled sign-in
 * with a branch opens a subscription to that branch's staff list, and the list fills either the
 * tile grid or the card for an empty branch. Picking a member, changing branch and signing out are
 * coroutines that share one busy guard, so one has to finish before another starts.
 */
#include "features/auth/presentation/staff_selection_screen.h"

#include "core/auth/auth_provider.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/routes.h"
#include "features/auth/presentation/selection_page_widgets.h"
#include "shared/routing/app_router.h"
#include "shared/screen/async_view.h"
#include "shared/screen/reused_tiles.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/centered_scroll_view.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/pin_dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vpos {

// `width` is the grid's own width, not the window's. The limits belong to the larger step: 429
// gives 2 columns, 430 gives 3 and 640 gives 4.
int staffGridColumns(int width)
{
    if (width < 430)
        return 2;
    if (width < 640)
        return 3;
    return 4;
}

// Colours repeat after eight places, so index 8 is blue again. The second remainder keeps a
// negative index in range: -1 % 8 is -1 in C++, plus 8 is 7, which lands on the default, pink.
QColor staffAvatarColor(int index)
{
    switch (((index % 8) + 8) % 8) {
    case 0: return material::blue();
    case 1: return material::green();
    case 2: return material::orange();
    case 3: return material::purple();
    case 4: return material::red();
    case 5: return material::teal();
    case 6: return material::indigo();
    default: return material::pink();
    }
}

// Returns none, one or two lines. A name of nothing but spaces is dropped, so a blank first name
// with the last name "Kern" gives just "Kern", which the tile then draws in the large first-line
// font.
QStringList staffTileNameLines(const StaffMember& member)
{
    QStringList lines;
    for (const QString& name : {member.firstName.trimmed(), member.lastName.trimmed()})
        if (!name.isEmpty())
            lines << name;
    return lines;
}

namespace {

constexpr int kGap = 12;
const char* const kChangeBranchIcon = "swap_horiz";
const QString kProductName = QStringLiteral("Vaskorine POS");
constexpr LogCategory lcStaff("StaffSelectionScreen");

// One member: the avatar with the initials, first and last name, an arrow.
// A tile is reused for whoever stands at its place in the list.
class StaffTile : public QAbstractButton {
public:
    explicit StaffTile(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

    const StaffMember& member() const { return m_member; }
    void setMember(const StaffMember& member, int index)
    {
        // The colour comes from the place in the list, not from the member, so it is compared as
        // well: someone who moves from place 0 to 1 has to turn from blue to green although the
        // member is equal.
        const QColor color = staffAvatarColor(index);
        if (member == m_member && color == m_color)
            return;
        m_member = member;
        m_color = color;
        // A reused tile changes its object name and accessible name along with its member, so
        // neither may be kept as a lasting handle to one tile.
        setObjectName(QStringLiteral("staff-") + member.id);
        setAccessibleName(member.fullName());
        update();
    }

protected:
    // paintTileFace() picks the hover tint while painting, so entering and leaving have to ask for
    // a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintTileFace(p, *this, m_color);

        QFont first = font();
        first.setPixelSize(17);
        first.setBold(true);
        QFont last = font();
        last.setPixelSize(14);
        const int firstH = QFontMetrics(first).height();
        const int lastH = QFontMetrics(last).height();
        // A member without a first name (or without a last name) shows one
        // line, centred like two, instead of a gap.
        const QStringList lines = staffTileNameLines(m_member);
        // value() gives an empty string for a place the list does not have, so a member without a
        // name is drawn without a range check.
        const QString line1 = lines.value(0);
        const QString line2 = lines.value(1);
        const int names = firstH + (line2.isEmpty() ? 0 : 2 + lastH);
        // Avatar 56, gap 14, names, gap 10, arrow 20. With line heights of 20 and 17 the names
        // take 39 and the whole is 139, so a tile 180 high starts at y = 20. When less room is
        // left, the start stays at 8.
        const int content = 56 + 14 + names + 10 + 20;
        int y = std::max(8, (height() - content) / 2);

        // avatar: a gradient from 86 % to full strength, with a glow
        const QRectF avatar((width() - 56) / 2.0, y, 56, 56);
        // The glow reaches 44 pixels from the centre and the avatar 28. Its fade starts at 0.55 *
        // 44, about 24, just under the avatar's edge, so what shows is a soft ring outside it. It
        // has to be painted before the avatar.
        QRadialGradient glow(avatar.center(), 44);
        glow.setColorAt(0.55, material::withOpacity(m_color, 35));
        glow.setColorAt(1.0, material::withOpacity(m_color, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(avatar.center(), 44, 44);
        QLinearGradient g(avatar.topLeft(), avatar.bottomRight());
        g.setColorAt(0, material::withOpacity(m_color, 86));
        g.setColorAt(1, m_color);
        p.setBrush(g);
        p.drawEllipse(avatar);
        QFont initials = font();
        initials.setPixelSize(20);
        initials.setBold(true);
        p.setFont(initials);
        p.setPen(Qt::white);
        p.drawText(avatar, Qt::AlignCenter, m_member.initials());
        y += 56 + 14;

        // Leaves 10 pixels free on each side; longer names are cut with an ellipsis to this width.
        const int textWidth = width() - 20;
        p.setFont(first);
        p.setPen(theme::color(ColorRole::Text));
        p.drawText(QRect(10, y, textWidth, firstH), Qt::AlignCenter, QFontMetrics(first).elidedText(line1, Qt::ElideRight, textWidth));
        y += firstH;
        if (!line2.isEmpty()) {
            y += 2;
            p.setFont(last);
            p.setPen(theme::color(ColorRole::TextMuted));
            p.drawText(QRect(10, y, textWidth, lastH), Qt::AlignCenter, QFontMetrics(last).elidedText(line2, Qt::ElideRight, textWidth));
            y += lastH;
        }
        y += 10;
        // The arrow is a glyph of the icon font, so that font has to be set before the text is
        // drawn.
        p.setFont(icons::font(20));
        p.setPen(m_color);
        p.drawText(QRect(0, y, width(), 20), Qt::AlignCenter, icons::glyph("arrow_forward"));
    }

private:
    StaffMember m_member;
    QColor m_color;
};

}  // namespace

// The tiles in 2, 3 or 4 columns by the width; the grid is as tall as its
// rows (the page scrolls, not the grid). setStaff() keeps the tiles it has
// and changes only those whose member changed.
class StaffGrid : public QWidget {
    Q_OBJECT
public:
    // Box layouts ask heightForWidth() when the size policy says so, which is how the column count
    // can decide the grid's height.
    explicit StaffGrid(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("staffGrid"));
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    void setStaff(const std::vector<StaffMember>& staff)
    {
        const bool resized = syncTiles(
            m_tiles, staff,
            [this] {
                auto* tile = new StaffTile(this);
                // Connected once, when the tile is made. The member is read at the moment of the
                // tap, so a reused tile reports whoever it shows now.
                connect(tile, &QAbstractButton::clicked, this, [this, tile] { Q_EMIT tapped(tile->member()); });
                // A child added to a parent that is already visible stays hidden until it is
                // shown.
                tile->show();
                return tile;
            },
            [](StaffTile* tile, const StaffMember& member, size_t i) { tile->setMember(member, int(i)); });
        // updateGeometry() lets the parent layout ask for the new height. The tiles are also
        // placed here, because the grid may keep its size and then gets no resize event: going
        // from 5 to 6 members in 4 columns leaves 2 rows.
        if (resized) {
            updateGeometry();
            placeTiles();
        }
    }
    // The ratio is width over height, so a smaller one makes taller tiles: 200 wide gives 217 high
    // at 0.92 and 244 at 0.82. It is a divisor and must not be 0.
    void setRatio(double ratio)
    {
        if (ratio == m_ratio)
            return;
        m_ratio = ratio;
        updateGeometry();
        placeTiles();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        if (m_tiles.empty())
            return 0;
        const int cols = staffGridColumns(w);
        // Rounds up to whole rows. Nine members at width 680 give 4 columns and 3 rows; a tile is
        // 161 wide and 175 high, so the grid needs 3 * 175 + 2 * 12 = 549.
        const int rows = (int(m_tiles.size()) + cols - 1) / cols;
        return rows * tileHeight(w) + (rows - 1) * kGap;
    }
    QSize sizeHint() const override { return {680, heightForWidth(680)}; }
    QSize minimumSizeHint() const override { return {200, heightForWidth(200)}; }

Q_SIGNALS:
    void tapped(const vpos::StaffMember& member);

protected:
    void resizeEvent(QResizeEvent*) override { placeTiles(); }

private:
    // Uses the same column and size functions as heightForWidth(), so the last row ends where the
    // promised height does. At width 680, index 5 is column 1 of row 1 and sits at x = 173, y =
    // 187.
    void placeTiles()
    {
        const int cols = staffGridColumns(width());
        const int w = tileWidth(width());
        const int h = tileHeight(width());
        for (int i = 0; i < int(m_tiles.size()); ++i)
            m_tiles[i]->setGeometry((i % cols) * (w + kGap), (i / cols) * (h + kGap), w, h);
    }
    static int tileWidth(int w)
    {
        const int cols = staffGridColumns(w);
        // Takes the gaps off before dividing. The division drops the remainder, so a few pixels,
        // fewer than there are columns, can stay free on the right.
        return (w - (cols - 1) * kGap) / cols;
    }
    int tileHeight(int w) const { return qRound(tileWidth(w) / m_ratio); }

    // The same value renderDensity() sets for a wide window.
    double m_ratio = 0.92;
    std::vector<StaffTile*> m_tiles;
};

namespace {
// The alignment keeps the child at its own size instead of stretching it over the page.
QWidget* centred(QWidget* child)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(24, 24, 24, 24);
    v->addWidget(child, 0, Qt::AlignCenter);
    return page;
}

// The card grows with the page up to `maxWidth`. This replaces any size policy the card had
// before.
QWidget* inScrollView(QWidget* card, int maxWidth)
{
    card->setMaximumWidth(maxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new CenteredScrollView(card, 24);
}
}  // namespace

StaffSelectionScreen::StaffSelectionScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StaffSelectionScreen"));
    const SelectionPage page = makeSelectionPage(this);
    // Set before any card is built, because each SelectionCard is handed this background.
    m_background = page.background;
    m_pages = page.faces;

    m_signInFace = buildSignInFace();
    m_pages->addWidget(m_signInFace);

    m_cards = new QStackedWidget;
    m_staffScroll = inScrollView(buildStaffCard(), 760);
    m_cards->addWidget(m_staffScroll);
    m_staffView = new AsyncView(m_cards);
    // The spinner exists once the view has asked for this face, which is why render() checks the
    // pointer before colouring it.
    m_staffView->setLoadingFace([this] {
        m_staffSpinner = new LoadingIndicator;
        m_staffSpinner->setObjectName(QStringLiteral("staffLoading"));
        return centred(m_staffSpinner);
    });
    // The first function builds the card and with it m_failureText; the second writes into that
    // label, so it depends on the first having run.
    m_staffView->setErrorFace([this] { return inScrollView(buildFailureCard(), 500); },
                              [this](const std::exception_ptr& error) {
                                  m_failureText->setText(QStringLiteral("Fehler: ") + userMessage(error));
                              });
    m_pages->addWidget(m_staffView);

    // The card turns translucent or opaque with the picture.
    connect(m_background, &SelectionBackground::imageChanged, this, [this] { render(); });

    // Subscriptions, in one place.
    auto& c = state::container();
    c.watch(companySettingsProvider, this, [this](const state::AsyncValue<std::optional<CompanySettings>>& settings) {
        // Two kinds of absence meet here: a null pointer when there is no value, and an empty
        // optional when the value holds no settings. Both end in no picture and the product name.
        const std::optional<CompanySettings>* current = settings.valueOrNull();
        const std::optional<CompanySettings> s = current ? *current : std::nullopt;
        m_background->setHeroImageUrl(s ? s->heroImageUrl : std::nullopt);
        const QString name = s && s->companyName ? s->companyName->trimmed() : QString();
        // The name is already trimmed, so a company name of spaces falls back to the product name
        // too.
        m_companyName->setText(name.isEmpty() ? kProductName : name);
    });
    c.watch(authStateProvider, this, [this](const state::AsyncValue<AuthState>& auth) { onAuth(auth); });
    // Sets the first sizes. resizeEvent() acts just when the width class changes, so it cannot be
    // relied on for them.
    renderDensity();
}

// --- building, once ---------------------------------------------------------------

QWidget* StaffSelectionScreen::buildSignInFace()
{
    const SignInFace face = makeSignInFace("signInLoading", "staffMessage");
    m_signInSpinner = face.spinner;
    m_signInMessage = face.message;
    return face.widget;
}

// Gives back a button without text, icon or name; renderLeaveButtons() supplies them for all
// buttons in m_leaveButtons. A new card that uses this needs that call before it is shown.
MaterialButton* StaffSelectionScreen::makeLeaveButton()
{
    auto* button = new MaterialButton;
    button->setVariant(MaterialButton::Variant::Outlined);
    button->setColorRole(ColorRole::Text);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // What it does follows the account: another branch when there are several.
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        // The object name decides the action here, so renaming it in renderLeaveButtons() without
        // changing this test would turn a branch change into a sign-out.
        if (button->objectName() == QLatin1String("changeBranchButton"))
            changeBranch();
        else
            signOut();
    });
    m_leaveButtons.push_back(button);
    return button;
}

QWidget* StaffSelectionScreen::buildStaffCard()
{
    m_staffCard = new SelectionCard(m_background, 28);
    auto* v = new QVBoxLayout(m_staffCard);
    v->setSpacing(0);

    m_companyName = new ElidedLabel(kProductName, 26, QFont::Bold, ColorRole::Text);
    m_companyName->setObjectName(QStringLiteral("companyName"));
    m_question = makeLabel(QStringLiteral("Wer bedient heute?"), 15, QFont::Normal, ColorRole::TextMuted);
    const SelectionHeader header = makeSelectionHeader(m_companyName, m_question, QStringLiteral("groups"));
    m_appIcon = header.icon;
    m_count = header.count;
    v->addLayout(header.layout);
    // This spacer has to stay the second item of the layout: renderDensity() finds it at index 1
    // to change its height.
    v->addSpacing(30);

    m_grid = new StaffGrid;
    connect(m_grid, &StaffGrid::tapped, this, [this](const StaffMember& member) { selectMember(member); });
    v->addWidget(m_grid);
    v->addSpacing(24);
    v->addWidget(makeLeaveButton());
    return m_staffCard;
}

// Built by renderStaff() the first time a list is empty. Both ways out are offered whatever the
// number of branches, so these buttons are not in m_leaveButtons and keep their text.
QWidget* StaffSelectionScreen::buildNoStaffCard()
{
    m_noStaffCard = new SelectionCard(m_background, 16);
    m_noStaffCard->setOpaque(true);
    m_noStaffCard->setObjectName(QStringLiteral("noStaffCard"));
    auto* v = new QVBoxLayout(m_noStaffCard);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(12);
    auto* icon = makeLabel(icons::glyph("person_off"), 72, QFont::Normal, ColorRole::TextMuted);
    // Replaces the text font makeLabel() set, since the glyph needs the icon font.
    icon->setFont(icons::font(72));
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = makeLabel(QStringLiteral("Keine Mitarbeiter gefunden"), 22, QFont::Bold, ColorRole::Text);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* text = makeLabel(QStringLiteral("Für diesen Standort sind keine Mitarbeiter konfiguriert."), 15, QFont::Normal,
                           ColorRole::TextMuted);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    v->addWidget(text);
    v->addSpacing(12);
    auto* other = new MaterialButton(QStringLiteral("Anderen Standort wählen"));
    other->setObjectName(QStringLiteral("changeBranchButton"));
    other->setIconName(QString::fromLatin1(kChangeBranchIcon));
    other->setColorRole(ColorRole::Accent);
    other->setForegroundRole(ColorRole::OnAccent);
    other->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(other, &QAbstractButton::clicked, this, [this] { changeBranch(); });
    v->addWidget(other);
    MaterialButton* logout = makeLogoutButton();
    connect(logout, &QAbstractButton::clicked, this, [this] { signOut(); });
    v->addWidget(logout);
    return m_noStaffCard;
}

QWidget* StaffSelectionScreen::buildFailureCard()
{
    m_failureCard = new SelectionCard(m_background, 16);
    m_failureCard->setOpaque(true);
    auto* v = new QVBoxLayout(m_failureCard);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(12);
    auto* icon = makeLabel(icons::glyph("error_outline"), 56, QFont::Normal, ColorRole::Danger);
    icon->setFont(icons::font(56));
    v->addWidget(icon, 0, Qt::AlignHCenter);
    m_failureText = makeLabel(QString(), 15, QFont::Normal, ColorRole::Text);
    m_failureText->setObjectName(QStringLiteral("staffError"));
    m_failureText->setWordWrap(true);
    m_failureText->setAlignment(Qt::AlignCenter);
    // Lets the user mark and copy the failure text.
    m_failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_failureText);
    v->addSpacing(8);
    auto* retryButton = new MaterialButton(QStringLiteral("Erneut versuchen"));
    retryButton->setObjectName(QStringLiteral("staffRetry"));
    retryButton->setIconName(QStringLiteral("refresh"));
    retryButton->setColorRole(ColorRole::Accent);
    retryButton->setForegroundRole(ColorRole::OnAccent);
    retryButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(retryButton, &QAbstractButton::clicked, this, [this] { retry(); });
    v->addWidget(retryButton);
    v->addWidget(makeLeaveButton());
    // The leave button above was added after earlier calls of render(), so it gets its text and
    // action name here rather than at the next sign-in change.
    renderLeaveButtons();
    return m_failureCard;
}

// --- rendering ----------------------------------------------------------------------

void StaffSelectionScreen::onAuth(const state::AsyncValue<AuthState>& auth)
{
    m_auth = auth;
    std::optional<QString> branchId;
    // A sign-in that is loading or has no value counts as no branch, which also ends the
    // subscription below.
    if (auth.hasValue() && !auth.isLoading())
        branchId = auth.value().selectedBranchId;
    // Sign-in updates that keep the branch leave the subscription alone. On a change the old one
    // is closed first, so the former branch's list can no longer reach the grid.
    if (branchId != m_branchId) {
        m_staffSubscription.close();
        m_branchId = branchId;
        if (branchId) {
            auto& c = state::container();
            const auto provider = staffProvider(*branchId);
            // A list that failed before is not kept: every visit tries again.
            if (c.exists(provider)) {
                const auto& previous = c.read(provider);
                if (previous.hasError() && !previous.isLoading())
                    c.invalidate(provider);
            }
            m_staffSubscription = m_staffView->watch(provider, [this](const std::vector<StaffMember>& staff) { renderStaff(staff); });
        }
    }
    // Runs for an unchanged branch too, because the loading state or the user's branches may
    // differ.
    render();
}

void StaffSelectionScreen::render()
{
    // An error that is being retried counts as loading, not as failed. The order of these tests
    // matters: once failed and loading are ruled out there is a value, so value() may be read for
    // the branch.
    const bool authFailed = m_auth.hasError() && !m_auth.isLoading();
    const bool authLoading = !authFailed && (m_auth.isLoading() || !m_auth.hasValue());
    const bool noBranch = !authFailed && !authLoading && !m_auth.value().selectedBranchId;
    const bool plain = authFailed || authLoading || noBranch;
    m_background->setPlain(plain);
    m_pages->setCurrentWidget(plain ? m_signInFace : static_cast<QWidget*>(m_staffView));
    renderSignInFace({m_signInFace, m_signInSpinner, m_signInMessage}, authFailed, m_auth.error());
    // render() can run several times before the timer fires; the flag keeps it from queuing a
    // second redirect. The zero timer moves the navigation out of the current callback, and with
    // `this` as its context it is dropped if the screen is destroyed first.
    if (noBranch && !m_redirectScheduled) {
        m_redirectScheduled = true;
        QTimer::singleShot(0, this, [this] {
            if (auto* router = AppRouter::of(this))
                router->go(routes::selectBranch());
        });
    }
    // True as soon as an address is set, even while the picture is still loading.
    const bool overHero = m_background->hasHeroImage();
    m_staffCard->setOpaque(!overHero);
    if (m_staffSpinner) {
        // Over the hero image's dark shade the spinner is white in both themes.
        if (overHero)
            m_staffSpinner->setColor(Qt::white);
        else
            m_staffSpinner->setColorRole(ColorRole::Accent);
    }
    renderLeaveButtons();
}

// Called with each list the subscription delivers. The empty page is made once and kept; while it
// shows, the grid and the count keep their former content, and the next list with members updates
// both before the page is switched.
void StaffSelectionScreen::renderStaff(const std::vector<StaffMember>& staff)
{
    if (staff.empty()) {
        if (!m_noStaffScroll) {
            m_noStaffScroll = inScrollView(buildNoStaffCard(), 500);
            m_cards->addWidget(m_noStaffScroll);
        }
        m_cards->setCurrentWidget(m_noStaffScroll);
        return;
    }
    m_count->setCount(int(staff.size()));
    m_grid->setStaff(staff);
    m_cards->setCurrentWidget(m_staffScroll);
}

void StaffSelectionScreen::renderLeaveButtons()
{
    // Each level may be absent, so the chain stops at the first gap. No user, no branch list or a
    // single branch gives the sign-out button; two branches give the change of branch.
    const bool multipleBranches = m_auth.hasValue() && m_auth.value().user && m_auth.value().user->branches &&
                                  m_auth.value().user->branches->size() > 1;
    for (MaterialButton* button : m_leaveButtons) {
        button->setObjectName(multipleBranches ? QStringLiteral("changeBranchButton") : QStringLiteral("logoutButton"));
        button->setText(multipleBranches ? QStringLiteral("Standort wechseln") : QStringLiteral("Abmelden"));
        button->setIconName(multipleBranches ? QString::fromLatin1(kChangeBranchIcon) : QStringLiteral("logout"));
    }
}

// Measures the top-level window, so the result does not depend on the room the screen itself gets.
bool StaffSelectionScreen::isNarrow() const { return window()->width() < 600; }

void StaffSelectionScreen::renderDensity()
{
    m_narrow = isNarrow();
    const int inset = m_narrow ? 24 : 40;
    m_staffCard->layout()->setContentsMargins(inset, inset, inset, inset);
    m_appIcon->setTileSize(m_narrow ? 52 : 60);
    m_companyName->setPixelSize(m_narrow ? 20 : 26);
    QFont qf = m_question->font();
    qf.setPixelSize(m_narrow ? 14 : 15);
    m_question->setFont(qf);
    // A changed spacer has no effect until the layout is invalidated. The check skips this step if
    // the item at index 1 is not a spacer.
    if (auto* v = static_cast<QVBoxLayout*>(m_staffCard->layout()); v->itemAt(1) && v->itemAt(1)->spacerItem()) {
        v->itemAt(1)->spacerItem()->changeSize(0, m_narrow ? 22 : 30, QSizePolicy::Minimum, QSizePolicy::Fixed);
        v->invalidate();
    }
    m_grid->setRatio(m_narrow ? 0.82 : 0.92);
}

void StaffSelectionScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Sizes are set again when the window crosses 600 pixels, not on each step of a drag.
    if (isNarrow() != m_narrow)
        renderDensity();
}

void StaffSelectionScreen::retry()
{
    // The subscription opened in onAuth() stays as it is; just the provider behind it is
    // invalidated. Without a branch there is nothing to retry.
    if (m_branchId)
        state::container().invalidate(staffProvider(*m_branchId));
}

// --- the user's steps -----------------------------------------------------------------

ScreenTask StaffSelectionScreen::selectMember(StaffMember member)
{
    // The hold lives until the coroutine ends, across every co_await, so a second tap or a leave
    // button returns at once. `member` is a copy because the tapped tile may be given someone else
    // while this waits.
    const BusyHold busy = m_busy.hold();
    if (!busy)
        co_return;
    // No PIN, or one of spaces, skips the dialog. A dialog that does not confirm ends the step
    // with nothing stored.
    const QString pin = member.posPin.value_or(QString()).trimmed();
    if (!pin.isEmpty() && !co_await StaffPinDialog::show(this, pin, member.fullName()))
        co_return;
    // Copied before the wait, since onAuth() can change m_branchId while the choice is being
    // stored. The route then uses the branch the choice was made for.
    const std::optional<QString> branchId = m_branchId;
    try {
        co_await state::container().notifier(authStateProvider)->selectStaff(member.id);
    } catch (const std::exception&) {
        // The choice could not be stored: say so; the page takes taps again.
        showErrorToast(this, QString(), std::current_exception(), lcStaff);
        co_return;
    }
    if (auto* router = AppRouter::of(this); router && branchId)
        router->go(routes::map(idKey(*branchId)));
}

ScreenTask StaffSelectionScreen::changeBranch()
{
    // Shares the hold with selectMember() and signOut(). The page changes after the selection has
    // been cleared; a failure shows a toast and leaves the user here.
    const BusyHold busy = m_busy.hold();
    if (!busy)
        co_return;
    try {
        co_await state::container().notifier(authStateProvider)->clearBranchAndStaffSelection();
    } catch (const std::exception&) {
        showErrorToast(this, QString(), std::current_exception(), lcStaff);
        co_return;
    }
    if (auto* router = AppRouter::of(this))
        router->go(routes::selectBranch());
}

ScreenTask StaffSelectionScreen::signOut()
{
    // Follows the same order as changeBranch(): log out first, then go to the login page, so a
    // failed logout does not leave this screen.
    const BusyHold busy = m_busy.hold();
    if (!busy)
        co_return;
    try {
        co_await state::container().notifier(authStateProvider)->logout();
    } catch (const std::exception&) {
        showErrorToast(this, QString(), std::current_exception(), lcStaff);
        co_return;
    }
    if (auto* router = AppRouter::of(this))
        router->go(routes::login());
}

}  // namespace vpos

#include "staff_selection_screen.moc"
