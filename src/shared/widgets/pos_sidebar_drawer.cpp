/*
 * Builds the till's side menu: a header with the staff member, a scrolling list of entries and a
 * version line at the foot. The constructor makes the widgets first and subscribes last; provider
 * changes land in m_staff, m_auth and m_version, and the refresh methods redraw from them. A tap
 * closes the drawer and navigates, or starts a coroutine that may ask something, changes provider
 * state and reports errors, while the special bookings entry opens a group in place. Showing the
 * drawer updates the highlights and the clock entry; hiding it stops the timer.
 */
#include "shared/widgets/pos_sidebar_drawer.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/app_version_provider.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/providers/time_tracking_provider.h"
#include "core/routing/routes.h"
#include "core/utils/log.h"
#include "shared/routing/app_router.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/image_effects.h"
#include "shared/widgets/snackbar_utils.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/app_icon.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/pin_dialog.h"
#include "shared/widgets/side_drawer.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace vpos {

// Built on the first call and shared afterwards, so the returned reference stays valid. Each row
// holds the label, the kind and the icon name; the kind ends up in the entry's object name and in
// the order route, so changing one changes both.
const std::vector<SpecialBookingKind>& specialBookingKinds()
{
    static const std::vector<SpecialBookingKind> kinds = {
        {QStringLiteral("Eigenverbrauch"), QStringLiteral("eigenverbrauch"), "restaurant"},
        {QStringLiteral("Personal"), QStringLiteral("personal"), "badge"},
        {QStringLiteral("Bruch/Schwund"), QStringLiteral("bruch"), "broken_image"},
        {QStringLiteral("Verkostung"), QStringLiteral("probe"), "wine_bar"},
        {QStringLiteral("Marketing"), QStringLiteral("geschenk"), "card_giftcard"},
        {QStringLiteral("Pfandretoure"), QStringLiteral("deposit-return"), "recycling"},
    };
    return kinds;
}

namespace {

// How often the clock entry's working time is rewritten while the drawer is visible and the member
// is clocked in.
constexpr auto kTick = std::chrono::seconds(30);
constexpr LogCategory lcDrawer("PosSidebarDrawer");
// The table map's drawer writes in the map's name.
constexpr LogCategory lcTableMap("TableMapScreen");

}  // namespace

// One entry: an icon and a text, optionally a colour of its own, a
// highlighted look, a compact indented form and a trailing icon.
class PosSidebarDrawer::Tile : public QAbstractButton {
public:
    // The accessible name is set once here; whoever changes the text later has to set it again, as
    // refreshClock() does.
    Tile(const char* icon, const QString& text, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Keeps the pointer, not a copy of the text, so the name must outlive the tile. The callers
    // pass string literals.
    void setIconName(const char* icon) { m_icon = icon; update(); }
    void setColorRole(std::optional<ColorRole> role) { m_role = role; update(); }
    // Tint, foreground and weight while highlighted.
    void setSelectedLook(QColor tint, ColorRole foreground, bool boldOnlyWhenSelected)
    {
        m_tint = std::move(tint);
        m_selectedForeground = foreground;
        m_boldOnlyWhenSelected = boldOnlyWhenSelected;
    }
    // The state is mirrored in a dynamic property, which can be read from outside without knowing
    // this private class.
    void setSelected(bool selected)
    {
        m_selected = selected;
        setProperty("selected", selected);
        update();
    }
    bool isSelected() const { return m_selected; }
    void setCompact(bool compact) { m_compact = compact; updateGeometry(); }
    // Normal weight whether or not the entry is highlighted.
    void setPlainWeight(bool plain) { m_plainWeight = plain; update(); }
    void setTrailingIcon(const char* icon) { m_trailing = icon; update(); }
    // The highlight wins over the entry's own colour: the expenses entry is Accent normally and
    // OnAccentSoft while selected. With neither set the text takes the plain text colour.
    QColor foreground() const
    {
        if (m_selected)
            return theme::color(m_selectedForeground.value_or(ColorRole::Primary));
        return theme::color(m_role.value_or(ColorRole::Text));
    }
    // The icon follows the text colour only when the entry is selected or has a colour of its own;
    // otherwise it takes the theme's icon colour, which is separate from the text's.
    QColor iconColor() const
    {
        if (m_selected || m_role)
            return foreground();
        return theme::color(ColorRole::Icon);
    }
    QSize sizeHint() const override { return {240, 48}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // paintEvent() asks underMouse(), so entering and leaving must trigger a repaint or the hover
    // fill would lag behind the pointer.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(8, 1, -8, -1);
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        // The selection tint is painted first and the pressed or hover fill over it, so a selected
        // entry still reacts to the pointer. Pressed takes precedence over hover.
        if (m_selected)
            p.fillPath(path, m_tint.value_or(material::withOpacity(theme::color(ColorRole::Primary), 10)));
        if (isDown())
            p.fillPath(path, theme::color(ColorRole::Pressed));
        else if (underMouse() || hasFocus())
            p.fillPath(path, theme::color(ColorRole::Hover));

        const int indent = m_compact ? 40 : 24;
        const int iconPx = m_compact ? 20 : 24;
        p.setFont(icons::font(iconPx));
        p.setPen(iconColor());
        p.drawText(QRect(indent, 0, iconPx, height()), Qt::AlignCenter, icons::glyph(m_icon));

        QFont f = font();
        f.setPixelSize(m_compact ? 15 : 16);
        const bool bold = m_selected && !m_plainWeight;
        // Selected entries are bold unless plain weight is set. The rest are Medium, or Normal
        // when either flag asks for it, so the expenses entry goes from Normal to Bold when
        // selected while the other route entries go from Medium to Bold.
        f.setWeight(bold ? QFont::Bold : (m_boldOnlyWhenSelected || m_plainWeight ? QFont::Normal : QFont::Medium));
        p.setFont(f);
        p.setPen(foreground());
        // The text starts at 24 + 24 + 20 = 68 px in the normal form and at 40 + 20 + 16 = 76 px
        // in the compact one, so group entries sit slightly further in.
        const int textX = indent + iconPx + (m_compact ? 16 : 20);
        int textRight = width() - 20;
        if (m_trailing) {
            p.save();
            p.setFont(icons::font(22));
            p.setPen(theme::color(ColorRole::Icon));
            p.drawText(QRect(width() - 48, 0, 24, height()), Qt::AlignCenter, icons::glyph(m_trailing));
            p.restore();
            // The trailing icon's box begins 48 px from the right edge, so the text stops 4 px
            // before it. At a width of 240 the text of a normal entry runs from 68 to 188 instead
            // of to 220.
            textRight = width() - 52;
        }
        // A very narrow tile would give a negative width; it is held at 0 and the text is
        // shortened to what fits.
        const QRect textRect(textX, 0, std::max(0, textRight - textX), height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    const char* m_icon;
    const char* m_trailing = nullptr;
    std::optional<ColorRole> m_role;
    // Empty means the defaults in paintEvent() and foreground(): a faint Primary fill and Primary
    // as text colour.
    std::optional<QColor> m_tint;
    std::optional<ColorRole> m_selectedForeground;
    bool m_boldOnlyWhenSelected = false;
    bool m_selected = false;
    bool m_compact = false;
    bool m_plainWeight = false;
};

PosSidebarDrawer::PosSidebarDrawer(QString branchId, QWidget* parent)
    : PosSidebarDrawer(std::move(branchId), Variant::Standard, parent)
{
}

// The order matters. The list host must have its layout before addTile() fills it, and the widgets
// and the ticker must exist before the subscriptions, whose callbacks use them without a null
// check.
PosSidebarDrawer::PosSidebarDrawer(QString branchId, Variant variant, QWidget* parent)
    : QWidget(parent), m_branchId(std::move(branchId)), m_variant(variant)
{
    setObjectName(QStringLiteral("PosSidebarDrawer"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_header = buildHeader();
    outer->addWidget(m_header);
    auto* headerLine = new QFrame;
    headerLine->setObjectName(QStringLiteral("drawerDivider"));
    headerLine->setFixedHeight(1);
    outer->addWidget(headerLine);

    m_list = new QScrollArea;
    m_list->setObjectName(QStringLiteral("drawerList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_list, 1);
    // The list goes into its place, empty, before its entries are made (see
    // SideDrawer).
    auto* listHost = new QWidget;
    listHost->setObjectName(QStringLiteral("drawerListContent"));
    m_list->setWidget(listHost);
    listHost->setAutoFillBackground(false);  // setWidget() turns it on: the drawer's colour shows through
    m_list->viewport()->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(listHost);
    list->setContentsMargins(0, 6, 0, 6);
    list->setSpacing(0);

    m_clock = addTile(list, QStringLiteral("drawerClock"), "punch_clock", QStringLiteral("Einstempeln"));
    connect(m_clock, &QAbstractButton::clicked, this, [this] { clockInOrOut(); });

    // The branch's lists: invoices and the kitchen monitor.
    auto* orders = addTile(list, QStringLiteral("drawerOrders"), "receipt_long", QStringLiteral("Rechnungen"));
    // The path kept for the highlight is built without the branch, while the click uses
    // m_branchId; isRouteActive() then looks for the kept path inside the current location.
    m_routeTiles.push_back({orders, routes::orders(QString())});
    connect(orders, &QAbstractButton::clicked, this, [this] { go(routes::orders(m_branchId)); });
    auto* monitor = addTile(list, QStringLiteral("drawerMonitor"), "kitchen", QStringLiteral("Küchen-Monitor"));
    monitor->setColorRole(ColorRole::Warning);
    connect(monitor, &QAbstractButton::clicked, this, [this] { go(routes::monitor(m_branchId)); });
    addDivider(list);

    // Expenses, tinted blue when on its page.
    auto* expenses = addTile(list, QStringLiteral("drawerExpenses"), "payments", QStringLiteral("Ausgaben erfassen"));
    expenses->setColorRole(ColorRole::Accent);
    expenses->setSelectedLook(material::withOpacity(material::blue(), 10), ColorRole::OnAccentSoft, true);
    m_routeTiles.push_back({expenses, routes::expenses(QString())});
    connect(expenses, &QAbstractButton::clicked, this, [this] { push(routes::expenses(m_branchId)); });

    // The special bookings, a group that opens and closes (not on the table map's drawer).
    if (m_variant == Variant::Standard) {
        m_specialToggle = addTile(list, QStringLiteral("drawerSpecialBookings"), "local_offer", QStringLiteral("Sonderbuchungen"));
        m_specialToggle->setTrailingIcon("expand_more");
        m_specialGroup = new QWidget;
        m_specialGroup->setObjectName(QStringLiteral("drawerSpecialGroup"));
        auto* group = new QVBoxLayout(m_specialGroup);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(0);
        for (const SpecialBookingKind& k : specialBookingKinds()) {
            // Made directly and not through addTile(), because these entries belong to the group's
            // layout and use the compact form.
            auto* entry = new Tile(k.icon, k.label, m_specialGroup);
            entry->setObjectName(QStringLiteral("drawerSpecial-") + k.kind);
            entry->setCompact(true);
            // The lambda captures its own copy of the kind, so the click does not depend on the
            // loop variable.
            const QString kind = k.kind;
            connect(entry, &QAbstractButton::clicked, this, [this, kind] { openSpecialBooking(kind); });
            group->addWidget(entry);
        }
        // Hidden explicitly, so the group stays closed when the drawer is shown and isHidden() is
        // true until the first toggle.
        m_specialGroup->hide();
        list->addWidget(m_specialGroup);
        connect(m_specialToggle, &QAbstractButton::clicked, this, [this] { toggleSpecialBookings(); });
    }

    // Shift and day closing.
    auto* shift = addTile(list, QStringLiteral("drawerShiftClosure"), "summarize", QStringLiteral("Zwischenabschluss"));
    m_routeTiles.push_back({shift, routes::shiftClosure(QString())});
    connect(shift, &QAbstractButton::clicked, this, [this] { push(routes::shiftClosure(branchKey())); });
    auto* closing = addTile(list, QStringLiteral("drawerClosing"), "point_of_sale", QStringLiteral("Tagesabschluss"));
    m_routeTiles.push_back({closing, routes::closing(QString())});
    connect(closing, &QAbstractButton::clicked, this, [this] { push(routes::closing(m_branchId)); });
    addDivider(list);

    // Administration and settings.
    m_admin = addTile(list, QStringLiteral("drawerAdmin"), "admin_panel_settings", QStringLiteral("Administration"));
    connect(m_admin, &QAbstractButton::clicked, this, [this] { openAdminPanel(); });
    auto* settings = addTile(list, QStringLiteral("drawerSettings"), "settings", QStringLiteral("Einstellungen"));
    m_routeTiles.push_back({settings, routes::settings()});
    connect(settings, &QAbstractButton::clicked, this, [this] { push(routes::settings()); });
    addDivider(list);

    // Another member or another branch.
    auto* staff = addTile(list, QStringLiteral("drawerSwitchStaff"), "switch_account", QStringLiteral("Benutzer wechseln"));
    connect(staff, &QAbstractButton::clicked, this, [this] { switchStaff(); });
    auto* branch = addTile(list, QStringLiteral("drawerSwitchBranch"), "store", QStringLiteral("Standort wechseln"));
    connect(branch, &QAbstractButton::clicked, this, [this] { switchBranch(); });
    addDivider(list);

    auto* logout = addTile(list, QStringLiteral("drawerLogout"), "logout", QStringLiteral("Abmelden"));
    logout->setColorRole(ColorRole::Danger);
    connect(logout, &QAbstractButton::clicked, this, [this] { signOut(); });

    list->addStretch(1);
    // The list's height is known once it is laid out, which can be after the
    // tap that opened a group.
    connect(m_list->verticalScrollBar(), &QAbstractSlider::rangeChanged, this, [this] { keepAdminInView(); });

    m_footer = new QLabel;
    m_footer->setObjectName(QStringLiteral("drawerVersion"));  // styled in app_style.qss
    m_footer->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_footer);

    // Only created here. refreshClock() starts it once there is a running time to show and the
    // drawer is visible.
    m_ticker = platform::clock().createTimer(this);
    connect(m_ticker, &platform::Timer::timeout, this, [this] { refreshClock(); });

    // Subscriptions, in one place.
    auto& c = state::container();
    // m_staff is replaced before the refresh because refreshHeader() reads the member and takes no
    // argument; the auth and version callbacks below follow the same order.
    c.watch(currentStaffProvider, this, [this](const state::AsyncValue<std::optional<StaffMember>>& staff) {
        m_staff = staff;
        refreshHeader();
    });
    c.watch(authStateProvider, this, [this](const state::AsyncValue<AuthState>& auth) {
        m_auth = auth;
        refreshClock();
    });
    // The new state is not stored: refreshClock() reads it from the notifier, together with the
    // staff id taken from m_auth.
    c.watch(timeTrackingProvider, this, [this](const TimeTrackingState&) { refreshClock(); });
    c.watch(posAppVersionProvider, this, [this](const state::AsyncValue<QString>& version) {
        m_version = version;
        refreshFooter();
    });
}

// Puts a spinner, an error icon and the staff row into one layout. refreshHeader() shows one of
// the three at a time, so all of them are made here and filled later.
QWidget* PosSidebarDrawer::buildHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("drawerHeader"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(20, 20, 20, 16);

    auto* spinner = new LoadingIndicator;
    spinner->setObjectName(QStringLiteral("drawerStaffLoading"));
    m_headerSpinner = spinner;
    layout->addWidget(spinner, 0, Qt::AlignCenter);

    m_headerError = new QLabel;
    m_headerError->setObjectName(QStringLiteral("drawerStaffError"));
    m_headerError->setFont(icons::font(40));
    m_headerError->setText(icons::glyph("error_outline"));
    theme::setTextRole(m_headerError, ColorRole::Danger);
    layout->addWidget(m_headerError, 0, Qt::AlignCenter);

    m_headerRow = new QWidget;
    auto* h = new QHBoxLayout(m_headerRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    auto* icon = new QLabel;
    icon->setFixedSize(60, 60);
    // Asked for in device pixels to stay sharp on scaled displays: at a ratio of 1.5 the 60 px
    // icon is fetched at 90 px. If no picture comes back the label stays empty but keeps its
    // place.
    const QImage source = AppIcon::picture(qRound(60 * devicePixelRatioF()));
    if (!source.isNull())
        icon->setPixmap(roundedImage(source, QSize(60, 60), 14, devicePixelRatioF()));
    h->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    m_name = new QLabel;
    m_name->setObjectName(QStringLiteral("drawerStaffName"));  // styled in app_style.qss
    m_name->setWordWrap(true);
    texts->addWidget(m_name);
    m_email = new QLabel;
    m_email->setObjectName(QStringLiteral("drawerStaffEmail"));
    texts->addWidget(m_email);
    texts->addStretch(1);
    h->addLayout(texts, 1);
    layout->addWidget(m_headerRow);
    return header;
}

// The tile starts with the drawer as parent, and adding it to the list's layout moves it under the
// list host, so Qt's parent chain deletes it. The table map's entries get plain weight here.
PosSidebarDrawer::Tile* PosSidebarDrawer::addTile(QVBoxLayout* list, const QString& objectName, const char* icon,
                                                  const QString& text)
{
    auto* tile = new Tile(icon, text, this);
    tile->setObjectName(objectName);
    tile->setPlainWeight(m_variant == Variant::TableMap);
    list->addWidget(tile);
    return tile;
}

// Takes 9 px in all, 4 above and 4 below the line. The object name is shared with the line under
// the header.
void PosSidebarDrawer::addDivider(QVBoxLayout* list)
{
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("drawerDivider"));
    line->setFixedHeight(1);
    list->addSpacing(4);
    list->addWidget(line);
    list->addSpacing(4);
}

QString PosSidebarDrawer::branchKey() const { return idKey(m_branchId); }

// Empty both while the sign-in state has no value and when it names no member; callers treat the
// two alike, as nobody to clock in.
std::optional<QString> PosSidebarDrawer::selectedStaffId() const
{
    if (!m_auth.hasValue())
        return std::nullopt;
    return m_auth.value().selectedStaffId;
}

// A substring test, so a location with a branch or further parts after the path still counts.
// Without a router above the drawer nothing is active.
bool PosSidebarDrawer::isRouteActive(const QString& path) const
{
    const AppRouter* router = AppRouter::of(this);
    return router && router->location().contains(path);
}

// The highlights are computed here and not on navigation, so they show the location at the moment
// the drawer opens. refreshClock() also has to run again, since it does not start the ticker while
// the drawer is hidden.
void PosSidebarDrawer::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    refreshHighlights();
    refreshClock();
}

// Nobody sees the running time now. A provider change while hidden still updates the text, but the
// visibility check in refreshClock() keeps the ticker off.
void PosSidebarDrawer::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    m_ticker->stop();
}

void PosSidebarDrawer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), theme::color(ColorRole::DrawerBackground));
}

void PosSidebarDrawer::refreshHighlights()
{
    // The table map's drawer highlights nothing, whatever the location.
    for (auto& [tile, path] : m_routeTiles)
        tile->setSelected(m_variant == Variant::Standard && isRouteActive(path));
}

void PosSidebarDrawer::toggleSpecialBookings()
{
    // The click comes from a visible drawer, so isVisible() tells whether the group itself is
    // open.
    const bool open = !m_specialGroup->isVisible();
    m_specialGroup->setVisible(open);
    m_specialToggle->setTrailingIcon(open ? "expand_less" : "expand_more");
    // While the group is open it must not push the administration out of
    // sight under the footer: the list scrolls so that it stays in view, also
    // when the group's layout lands after this (a change of the scroll range
    // calls it again).
    keepAdminInView();
}

void PosSidebarDrawer::keepAdminInView()
{
    // isHidden() looks at the group's own flag and not at its parents, so the answer holds even
    // while the drawer is not on screen. Margins of 0 scroll no further than needed to show the
    // administration entry.
    if (m_specialGroup && !m_specialGroup->isHidden())
        m_list->ensureWidgetVisible(m_admin, 0, 0);
}

void PosSidebarDrawer::refreshHeader()
{
    // Loading and failed count only while there is no value. A reload or an error after a member
    // was known keeps the staff row on screen instead of flashing the spinner or the error icon.
    const bool loading = m_staff.isLoading() && !m_staff.hasValue();
    const bool failed = !loading && m_staff.hasError() && !m_staff.hasValue();
    m_headerSpinner->setVisible(loading);
    m_headerError->setVisible(failed);
    m_headerRow->setVisible(!loading && !failed);
    if (failed) {
        m_headerError->setToolTip(userMessage(m_staff.error()));
        return;
    }
    // Two layers of absence: a null pointer means no value has arrived, while an empty optional
    // behind it means that no member is chosen. Both are flattened into one and shown as "User".
    const std::optional<StaffMember>* member = m_staff.valueOrNull();
    const std::optional<StaffMember> staff = member ? *member : std::nullopt;
    m_name->setText(staff ? staff->fullName() : QStringLiteral("User"));
    const bool hasEmail = staff && !staff->emailAddress.isEmpty();
    m_email->setVisible(hasEmail);
    if (hasEmail) {
        // The address is cut to 200 px so that a long one cannot widen the drawer; the tooltip
        // carries it in full.
        m_email->setText(QFontMetrics(m_email->font()).elidedText(staff->emailAddress, Qt::ElideRight, 200));
        m_email->setToolTip(staff->emailAddress);
    }
}

// Derives the clock entry from the selected member and the time tracking state. It runs on each
// tick, on both subscriptions and on show, so it sets text, icon and colour every time and can be
// called in any state.
void PosSidebarDrawer::refreshClock()
{
    const auto notifier = state::container().notifier(timeTrackingProvider);
    const std::optional<QString> staffId = selectedStaffId();
    const bool clockedIn = staffId && notifier->state().isClockedIn(*staffId);
    if (clockedIn) {
        m_clock->setText(QStringLiteral("Ausstempeln (") + notifier->formattedDuration(*staffId) + QLatin1Char(')'));
        m_clock->setIconName("timer");
        m_clock->setColorRole(ColorRole::Success);
        // A ticker that is already running is left alone, so the frequent calls do not start it
        // anew.
        if (isVisible() && !m_ticker->isActive())
            m_ticker->start(kTick);
    } else {
        m_clock->setText(QStringLiteral("Einstempeln"));
        m_clock->setIconName("punch_clock");
        m_clock->setColorRole(std::nullopt);
        m_ticker->stop();
    }
    // The name given to the tile at creation is fixed; without this a screen reader would keep
    // saying "Einstempeln" after clocking in.
    m_clock->setAccessibleName(m_clock->text());
}

// Unlike the header, a reload counts here even when an older value exists: the line returns to
// "Version …" until loading ends. A finished load that failed without a value hides the line.
void PosSidebarDrawer::refreshFooter()
{
    if (m_version.hasValue() && !m_version.isLoading()) {
        m_footer->setText(QStringLiteral("Version ") + m_version.value());
        m_footer->show();
    } else if (m_version.hasError() && !m_version.isLoading()) {
        m_footer->hide();
    } else {
        m_footer->setText(QStringLiteral("Version …"));
        m_footer->show();
    }
}

void PosSidebarDrawer::closeDrawer()
{
    // Where the widget does not sit in a SideDrawer there is nothing to close, and the entries
    // still navigate.
    if (SideDrawer* drawer = SideDrawer::of(this))
        drawer->closeDrawer();
}

void PosSidebarDrawer::go(const QString& location)
{
    closeDrawer();
    if (AppRouter* router = AppRouter::of(this))
        router->go(location);
}

void PosSidebarDrawer::push(const QString& location)
{
    closeDrawer();
    if (AppRouter* router = AppRouter::of(this))
        router->push(location);
}

// The branch key is used twice, as the branch and as the end of the second argument. With a key of
// "7" and the kind "bruch" that argument reads "special-bruch-7".
void PosSidebarDrawer::openSpecialBooking(const QString& kind)
{
    const QString key = branchKey();
    go(routes::order(key, QStringLiteral("special-") + kind + QLatin1Char('-') + key));
}

// One entry serves both directions, and the notifier's state at the tap decides which. A tap while
// the time tracking is loading, or with no member selected, is dropped. The staff id is copied at
// the start, so the awaits below keep working on the same member even if the selection changes.
ScreenTask PosSidebarDrawer::clockInOrOut()
{
    closeDrawer();
    const auto notifier = state::container().notifier(timeTrackingProvider);
    if (notifier->state().isLoading)
        co_return;
    const std::optional<QString> staffId = selectedStaffId();
    if (!staffId)
        co_return;
    if (notifier->state().isClockedIn(*staffId)) {
        // An empty result means the dialog was cancelled and the member stays clocked in; 0 is a
        // valid answer for no break.
        const std::optional<int> breakMinutes = co_await askBreakMinutes(this, notifier->formattedDuration(*staffId));
        if (!breakMinutes)
            co_return;
        try {
            co_await notifier->clockOut(*breakMinutes, *staffId);
        } catch (const std::exception&) {
            showErrorToast(this, QStringLiteral("Ausstempeln fehlgeschlagen: "), std::current_exception(), lcDrawer);
            co_return;
        }
        // Success is reported from the state after the await, not from the mere absence of an
        // exception, so the message does not appear while the member still counts as clocked in.
        if (!notifier->state().isClockedIn(*staffId))
            showAppToast(this, QStringLiteral("Erfolgreich abgemeldet"), ToastType::info);
        co_return;
    }
    try {
        co_await notifier->clockIn(m_branchId, *staffId);
    } catch (const std::exception&) {
        // Otherwise a working time that is not recorded would look recorded.
        showErrorToast(this, QStringLiteral("Einstempeln fehlgeschlagen: "), std::current_exception(), lcDrawer);
        co_return;
    }
    // The same check for the other direction: the green message needs the state to confirm the
    // clock-in.
    if (notifier->state().isClockedIn(*staffId)) {
        SnackBar bar;
        bar.text = QStringLiteral("Erfolgreich eingestempelt");
        bar.background = material::green();
        bar.duration = std::chrono::milliseconds(2000);
        showAppToastFromSnackBar(this, bar);
    }
}

// Asks for the break in minutes and returns it, or nothing on cancel. The finished handler stores
// the number in a shared int, since the field goes away with the dialog, and the result code then
// decides whether that number is used.
QCoro::Task<std::optional<int>> PosSidebarDrawer::askBreakMinutes(QWidget* context, QString workDuration)
{
    auto* dialog = new AlertDialog(context, QStringLiteral("Abmelden"));
    dialog->setObjectName(QStringLiteral("clockOutDialog"));
    // The label renders rich text, so the duration is escaped before it is put between the tags.
    auto* duration = new QLabel(QStringLiteral("Arbeitszeit: <b>%1</b>").arg(workDuration.toHtmlEscaped()));
    duration->setObjectName(QStringLiteral("clockOutDuration"));
    duration->setTextFormat(Qt::RichText);
    QFont df = duration->font();
    df.setPixelSize(16);
    duration->setFont(df);
    theme::setTextRole(duration, ColorRole::Text);
    dialog->content()->addWidget(duration);
    dialog->content()->addSpacing(8);
    auto* prompt = new QLabel(QStringLiteral("Pausenzeit (Minuten):"));
    prompt->setFont(df);
    theme::setTextRole(prompt, ColorRole::Text);
    dialog->content()->addWidget(prompt);
    auto* field = new MaterialTextField;
    field->setObjectName(QStringLiteral("breakMinutes"));
    field->setHint(QStringLiteral("0"));
    field->setLeadingIcon(QStringLiteral("free_breakfast"));
    field->setText(QStringLiteral("0"));
    // Allows up to four digits, thus 0 to 9999, and also an empty field, which the finished
    // handler turns into 0.
    field->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), field));
    // With the preset "0" selected, the first key typed replaces it, so entering 45 does not give
    // 045.
    field->lineEdit()->selectAll();
    dialog->content()->addWidget(field);
    dialog->addAction(QStringLiteral("Abbrechen"), OverlayDialog::Rejected)->setObjectName(QStringLiteral("clockOutCancel"));
    dialog->addAction(QStringLiteral("Abmelden"), OverlayDialog::Accepted, true)->setObjectName(QStringLiteral("clockOutConfirm"));

    // The minutes are read when the dialog closes; the dialog deletes itself.
    auto minutes = std::make_shared<int>(0);
    // Runs on cancel too, where the stored value is ignored. toInt() fails on empty text and gives
    // 0, while "45" gives 45.
    QObject::connect(dialog, &OverlayDialog::finished, dialog, [field, minutes](int) {
        bool ok = false;
        const int value = field->text().trimmed().toInt(&ok);
        *minutes = ok && value >= 0 ? value : 0;
    });
    // Submitting the field counts as pressing "Abmelden".
    QObject::connect(field, &MaterialTextField::submitted, dialog, [dialog] { dialog->done(OverlayDialog::Accepted); });
    // Queued, so the focus is set from the event loop after this function has gone on to exec(),
    // and not on a dialog that has yet to open.
    QMetaObject::invokeMethod(field->lineEdit(), qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    const int result = co_await dialog->exec();
    if (result != OverlayDialog::Accepted)
        co_return std::nullopt;
    co_return *minutes;
}

// Loads the company settings, asks for the PIN if there is one, and opens the administration.
// Errors from any of these steps end in the outer catch, which logs by variant and shows one snack
// bar.
ScreenTask PosSidebarDrawer::openAdminPanel()
{
    closeDrawer();
    // Tells the outer catch where the error came from: the table map logs a failed load at once
    // with its own text, and must not log it a second time as a failure to open the panel.
    bool settingsFailed = false;
    try {
        auto& c = state::container();
        // A load that failed before is tried again; while it fails the
        // administration stays closed.
        if (c.exists(companySettingsProvider)) {
            // Checked only if the provider already exists, so this look does not itself start a
            // load. One that is loading is left to finish.
            const auto previous = c.read(companySettingsProvider);
            if (previous.hasError() && !previous.isLoading())
                c.invalidate(companySettingsProvider);
        }
        std::optional<CompanySettings> settings;
        try {
            settings = co_await c.future(companySettingsProvider);
        } catch (const std::exception&) {
            settingsFailed = true;
            if (m_variant == Variant::TableMap)
                lcTableMap(QStringLiteral("Error loading company settings: ") + errorText(std::current_exception()));
            throw;
        }
        // Blanks around the PIN are dropped, so " 1234 " is compared as "1234". Missing settings
        // and a missing PIN both give an empty string, and then the dialog is skipped.
        const QString pin = settings && settings->posAdminPin ? settings->posAdminPin->trimmed() : QString();
        // The right side is awaited only for a PIN that is not empty. False covers a cancelled
        // dialog, which ends here without a message.
        if (!pin.isEmpty() && !co_await AdminPinDialog::show(this, pin))
            co_return;
        push(routes::adminWebview());
    } catch (const std::exception&) {
        if (m_variant == Variant::TableMap && !settingsFailed)
            lcTableMap(QStringLiteral("Error opening admin panel: ") + errorText(std::current_exception()));
        else if (m_variant == Variant::Standard)
            lcDrawer(QStringLiteral("❌ Company settings: ") + errorText(std::current_exception()));
        showErrorSnackBar(this, std::current_exception());
    }
}

// A store that refuses the change still lets the till lock or sign out (the
// sign-in changes in memory); the user is told that it was not stored, since
// the stored choice would come back at the next start.
ScreenTask PosSidebarDrawer::switchStaff()
{
    closeDrawer();
    try {
        co_await state::container().notifier(authStateProvider)->clearStaffSelection();
    } catch (const std::exception&) {
        showErrorToast(this, QString(), std::current_exception(), lcDrawer);
    }
    // Outside the try block, so the selection page opens whether or not the change could be
    // stored.
    go(routes::selectStaff());
}

// Same course as switchStaff(), but the member is cleared along with the branch, so both have to
// be chosen again.
ScreenTask PosSidebarDrawer::switchBranch()
{
    closeDrawer();
    try {
        co_await state::container().notifier(authStateProvider)->clearBranchAndStaffSelection();
    } catch (const std::exception&) {
        showErrorToast(this, QString(), std::current_exception(), lcDrawer);
    }
    go(routes::selectBranch());
}

// A failed logout() is reported and the login page still opens. The drawer is closed before the
// await, so it does not stay open over the page while the sign-out runs.
ScreenTask PosSidebarDrawer::signOut()
{
    closeDrawer();
    try {
        co_await state::container().notifier(authStateProvider)->logout();
    } catch (const std::exception&) {
        showErrorToast(this, QString(), std::current_exception(), lcDrawer);
    }
    go(routes::login());
}

}  // namespace vpos
