#include "features/map/presentation/table_map_screen.h"

#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/network/backend_image.h"
#include "core/platform/platform.h"
#include "core/providers/cart_provider.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/printer_provider.h"
#include "core/providers/qr_order_notification_provider.h"
#include "core/providers/server_config_provider.h"
#include "core/providers/staff_provider.h"
#include "core/providers/time_tracking_provider.h"
#include "core/routing/routes.h"
#include "core/services/qr_order_notification_service.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "features/map/presentation/choice_menu.h"
#include "features/map/presentation/customer_list_view.h"
#include "features/map/presentation/create_customer_dialog.h"
#include "features/map/presentation/open_tables_list.h"
#include "features/map/presentation/pre_order_list.h"
#include "features/map/presentation/pre_order_rules.h"
#include "features/map/presentation/seat_actions.h"
#include "features/map/presentation/special_bookings.h"
#include "features/map/presentation/widgets/interactive_floor_plan.h"
#include "features/map/presentation/widgets/map_header_bar.h"
#include "features/map/presentation/widgets/map_selectors.h"
#include "features/map/presentation/widgets/qr_order_announcement.h"
#include "features/map/presentation/widgets/seat_tile_grid.h"
#include "features/settings/widgets/change_server_dialog.h"
#include "shared/routing/app_router.h"
#include "shared/screen/async_view.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/pos_sidebar_drawer.h"
#include "shared/widgets/side_drawer.h"

#include <QEvent>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

using namespace tablemap;

namespace {

constexpr LogCategory lcMap("TableMapScreen");

const QString kRoomGroupKey = QStringLiteral("pos-selected-roomgroup");
const QString kSectionKey = QStringLiteral("pos-selected-section");
const QString kViewModeKey = QStringLiteral("pos-view-mode");
const QString kPreOrderFilterKey = QStringLiteral("pos-preorder-filter");
const QString kPreOrderStatusFilterKey = QStringLiteral("pos-preorder-status-filter");

constexpr int kBodyPadding = 16;
constexpr int kSidebarWidth = 250;
constexpr int kGap = 16;

QLabel* centredText(const QString& text, int pixelSize, ColorRole role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    theme::setTextRole(label, role);
    return label;
}

// Made on its own and moved into its column by the layout: made in place,
// its margins were gone once it was polished (the move restyles this one
// label only, it has no children).
QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    label->setContentsMargins(16, 16, 16, 16);
    QFont f = label->font();
    f.setPixelSize(14);
    f.setBold(true);
    label->setFont(f);
    theme::setTextRole(label, ColorRole::TextMuted);
    return label;
}

// An icon button of the section header, in the primary colour.
QToolButton* headerButton(const QString& tip, const char* name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("sectionHeaderButton", true);
    b->setFont(icons::font(24));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFixedSize(theme::kTouchTarget, theme::kTouchTarget);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->hide();
    return b;
}

// A transparent scroll area around `content`, a widget of its viewport.
// The area shows (and so polishes) its content as it takes it: the content
// comes empty and is filled afterwards.
QScrollArea* scrollArea(QWidget* parent, Qt::Orientation orientation)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    if (orientation == Qt::Horizontal) {
        // A row of chips scrolls sideways under a slim bar that leaves the chips their height.
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setObjectName(QStringLiteral("chipRow"));
    } else {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return area;
}

// A row of chips, made on its own and moved into its strip once its content
// is in place (while still empty): its scroll bars are made before the area
// has its name, and the move restyles them by the name (the slim bar).
QScrollArea* chipRow() { return scrollArea(nullptr, Qt::Horizontal); }

template <typename Content, typename... Args>
Content* scrolledContent(QScrollArea* area, Args&&... args)
{
    auto* content = new Content(std::forward<Args>(args)..., area->viewport());
    area->setWidget(content);
    content->setAutoFillBackground(false);
    return content;
}

// A strip of chips that scrolls sideways (a strip of the narrow window): the
// row its chips go into.
QHBoxLayout* chipStripRow(QWidget* strip)
{
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 1);
    QScrollArea* area = chipRow();
    auto* row = new QHBoxLayout(scrolledContent<QWidget>(area));
    stripLayout->addWidget(area);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    row->addStretch(1);
    return row;
}

// The time the ages are measured against, in UTC: the carts' stamps are UTC,
// and comparing them with a local time would ask the time zone database for
// every stamp of every refresh.
QDateTime mapNow() { return platform::clock().now().toUTC(); }

}  // namespace

// A panel of the body in the panel colour, with round or square corners.
class MapPanel : public QWidget {
public:
    explicit MapPanel(QWidget* parent = nullptr) : QWidget(parent) {}
    void setRadius(int radius)
    {
        if (radius == m_radius)
            return;
        m_radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(ColorRole::Panel));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    int m_radius = 16;
};

// A card-coloured strip of chips with a line below; the room groups' strip
// has round upper corners.
class ChipStrip : public QWidget {
public:
    ChipStrip(int height, int topRadius, QWidget* parent = nullptr) : QWidget(parent), m_radius(topRadius)
    {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r(rect());
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + m_radius);
        path.quadTo(r.topLeft(), QPointF(r.left() + m_radius, r.top()));
        path.lineTo(r.right() + 1 - m_radius, r.top());
        path.quadTo(QPointF(r.right() + 1, r.top()), QPointF(r.right() + 1, r.top() + m_radius));
        path.lineTo(r.right() + 1, r.bottom() + 1);
        path.closeSubpath();
        p.fillPath(path, theme::color(ColorRole::Card));
        p.fillRect(QRect(0, height() - 1, width(), 1), theme::color(ColorRole::Divider));
    }

private:
    int m_radius;
};

TableMapScreen::TableMapScreen(const QString& branchId, QWidget* parent) : QWidget(parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("TableMapScreen"));
    loadPreferences();
    // The map is asked for before the screen is built: its answer is on its
    // way while the widgets are made.
    auto& c = state::container();
    const bool keptFromEarlier = c.exists(mapDataProvider(m_branchId));
    if (!keptFromEarlier)
        c.read(mapDataProvider(m_branchId));

    // 1. build, top down: every widget is made in its final parent. A
    // widget moved into another restyles its whole subtree (the
    // application's style sheet), and one shown (a stack's current page, a
    // scroll area's content) is polished at once, visible window or not;
    // so those are shown while still empty, and the rest is polished once,
    // when the screen is shown.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_faces = new QStackedWidget;
    m_faces->setObjectName(QStringLiteral("mapFaces"));
    m_view = new AsyncView(m_faces, this);
    m_view->setObjectName(QStringLiteral("mapView"));
    layout->addWidget(m_view);
    // The first page of a stack is made current as it comes: the map face.
    m_mapFace = new QWidget(m_faces);
    m_mapFace->setObjectName(QStringLiteral("mapFace"));
    m_faces->addWidget(m_mapFace);
    m_kioskFace = new QWidget(m_faces);
    m_kioskFace->setObjectName(QStringLiteral("kioskRedirect"));
    m_faces->addWidget(m_kioskFace);
    {
        auto* column = new QVBoxLayout(m_kioskFace);
        column->addStretch(1);
        column->addWidget(new LoadingIndicator(m_kioskFace), 0, Qt::AlignCenter);
        column->addSpacing(16);
        column->addWidget(centredText(QStringLiteral("Kiosk-Modus wird geladen..."), 16, ColorRole::Text, m_kioskFace));
        column->addStretch(1);
    }
    m_noSectionsFace = centredText(QStringLiteral("Keine Sektionen gefunden"), 16, ColorRole::Text, m_faces);
    m_noSectionsFace->setObjectName(QStringLiteral("noSections"));
    m_faces->addWidget(m_noSectionsFace);
    buildMapFace(m_mapFace);
    connect(m_faces, &QStackedWidget::currentChanged, this, [this] { forgetHiddenSearches(); });

    m_view->setErrorActions(
        [] { state::container().invalidateFamily(mapDataProvider); }, QStringLiteral("Tischplan laden"),
        QStringLiteral("Server wechseln"), [this] { changeServer(); });

    m_seatActions = new SeatActions(m_branchId, this);

    m_refreshTimer = platform::clock().createTimer(this);
    connect(m_refreshTimer, &platform::Timer::timeout, this, [this] { refreshMap(); });
    startTimeTrackingTimer();

    // After the first frame: the branch's till settings follow this branch.
    // They are watched only from then on: without a branch they are an error
    // (an exception at start-up, for nothing).
    QTimer::singleShot(0, this, [this] {
        auto& c = state::container();
        c.setState(currentBranchIdProvider, std::optional<QString>(m_branchId));
        c.watch(posSettingsProvider, this, [this](const auto&) { renderHeader(); });
    });

    // 2. subscribe
    c.watch(mapDataProvider(m_branchId), this, [this](const state::AsyncValue<MapData>& map) { onMapData(map); });
    // A map kept from an earlier visit shows at once and is read again.
    if (keptFromEarlier)
        QTimer::singleShot(0, this, [this] { state::container().invalidate(mapDataProvider(m_branchId)); });
    c.watch(authStateProvider, this, [this](const auto&) { renderHeader(); });
    c.watch(currentStaffProvider, this, [this](const state::AsyncValue<std::optional<StaffMember>>& staff) {
        m_staff = staff;
        renderHeader();
    });
    c.watch(companySettingsProvider, this, [this](const auto&) { renderHeader(); });
    c.watch(currentBranchIdProvider, this, [this](const auto&) { renderHeader(); });
}

TableMapScreen::~TableMapScreen() = default;

void TableMapScreen::buildMapFace(QWidget* face)
{
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new MapHeaderBar(face);
    connect(m_header, &MapHeaderBar::staffChipTapped, this, [this] { openDrawer(); });
    connect(m_header, &MapHeaderBar::directSaleTapped, this, [this] { openDirectSale(); });
    connect(m_header, &MapHeaderBar::viewModeTapped, this, [this](const QString& mode) { setViewMode(mode); });
    column->addWidget(m_header);
    column->addWidget(buildBody(face), 1);
}

QWidget* TableMapScreen::buildBody(QWidget* parent)
{
    m_body = new QWidget(parent);
    m_body->setObjectName(QStringLiteral("mapBody"));
    m_body->installEventFilter(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(kBodyPadding, kBodyPadding, kBodyPadding, kBodyPadding);
    column->setSpacing(kGap);

    m_planChips = new ChipFlow([this](const QString& id) { selectRoomGroupFromPlan(id); }, m_body);
    m_planChips->setObjectName(QStringLiteral("planRoomGroups"));
    m_planChips->setContentsMargins(0, 8, 0, 8);
    column->addWidget(m_planChips);

    // The row joins the column before its panels: they are the body's.
    auto* row = new QHBoxLayout;
    row->setSpacing(kGap);
    column->addLayout(row, 1);
    m_sidebarPanel = new MapPanel(m_body);
    m_sidebarPanel->setObjectName(QStringLiteral("mapSidebar"));
    m_sidebarPanel->setFixedWidth(kSidebarWidth);
    auto* sidebar = new QVBoxLayout(m_sidebarPanel);
    sidebar->setContentsMargins(0, 0, 0, 8);
    sidebar->addWidget(buildSidebar(m_sidebarPanel));
    row->addWidget(m_sidebarPanel);

    m_contentPanel = new MapPanel(m_body);
    m_contentPanel->setObjectName(QStringLiteral("mapContent"));
    auto* content = new QVBoxLayout(m_contentPanel);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    // The strips of a narrow window come first; they are built when the
    // window is first narrow (narrowStrips()).
    content->addWidget(buildSectionContent(m_contentPanel), 1);
    row->addWidget(m_contentPanel, 1);

    m_openPanel = new MapPanel(m_body);
    m_openPanel->setObjectName(QStringLiteral("openTables"));
    auto* openLayout = new QVBoxLayout(m_openPanel);
    openLayout->setContentsMargins(0, 0, 0, 0);
    m_openPanel->hide();   // its list is built when the view is first chosen (openList())
    row->addWidget(m_openPanel, 1);
    return m_body;
}

QWidget* TableMapScreen::buildSidebar(QWidget* parent)
{
    // Areas and sections scroll together: on a low window (or above a bar
    // that stays) no tile is squeezed below its height.
    QScrollArea* area = scrollArea(parent, Qt::Vertical);
    auto* sidebar = scrolledContent<QWidget>(area);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_roomGroupsHeading = new QWidget(sidebar);
    auto* groups = new QVBoxLayout(m_roomGroupsHeading);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(0);
    groups->addWidget(heading(QStringLiteral("Bereiche")));
    m_sidebarRoomGroups = std::make_unique<SelectorList>(SelectorLook::SidebarRoomGroup, groups,
                                                         [this](const QString& id) { selectRoomGroupFromSidebar(id); });
    column->addWidget(m_roomGroupsHeading);
    column->addWidget(heading(QStringLiteral("Sektionen")));

    auto* sections = new QWidget(sidebar);
    auto* list = new QVBoxLayout(sections);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    list->addStretch(1);
    m_sidebarSections = std::make_unique<SelectorList>(SelectorLook::SidebarSection, list,
                                                       [this](const QString& id) { selectSection(id); });
    column->addWidget(sections);
    column->addStretch(1);
    return area;
}

QWidget* TableMapScreen::narrowStrips()
{
    if (m_narrowStrips)
        return m_narrowStrips;
    m_narrowStrips = new QWidget(m_contentPanel);
    m_narrowStrips->setObjectName(QStringLiteral("narrowStrips"));
    static_cast<QBoxLayout*>(m_contentPanel->layout())->insertWidget(0, m_narrowStrips);
    auto* column = new QVBoxLayout(m_narrowStrips);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_roomGroupStrip = new ChipStrip(50, 16, m_narrowStrips);
    column->addWidget(m_roomGroupStrip);
    m_narrowRoomGroups = std::make_unique<SelectorList>(SelectorLook::NarrowRoomGroup, chipStripRow(m_roomGroupStrip),
                                                        [this](const QString& id) { selectRoomGroupFromChip(id); });

    auto* sectionStrip = new ChipStrip(60, 0, m_narrowStrips);
    column->addWidget(sectionStrip);
    m_narrowSections = std::make_unique<SelectorList>(SelectorLook::NarrowSection, chipStripRow(sectionStrip),
                                                      [this](const QString& id) { selectSection(id); });
    return m_narrowStrips;
}

QWidget* TableMapScreen::buildSectionContent(QWidget* parent)
{
    auto* content = new QWidget(parent);
    content->setObjectName(QStringLiteral("sectionContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_sectionHeader = new QWidget(content);
    m_sectionHeader->setObjectName(QStringLiteral("sectionHeader"));
    auto* header = new QHBoxLayout(m_sectionHeader);
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(12);
    m_sectionIcon = new QLabel(m_sectionHeader);
    m_sectionIcon->setFont(icons::font(24));
    theme::setTextRole(m_sectionIcon, ColorRole::Icon);
    header->addWidget(m_sectionIcon);
    m_sectionName = new QLabel(m_sectionHeader);
    m_sectionName->setObjectName(QStringLiteral("sectionName"));
    QFont nameFont = m_sectionName->font();
    nameFont.setPixelSize(20);
    nameFont.setBold(true);
    m_sectionName->setFont(nameFont);
    theme::setTextRole(m_sectionName, ColorRole::Text);
    header->addWidget(m_sectionName, 1);
    m_statusFilterButton = headerButton(QStringLiteral("Status-Filter"), "preOrderStatusFilter", m_sectionHeader);
    connect(m_statusFilterButton, &QToolButton::clicked, this, [this] { showPreOrderStatusFilterMenu(); });
    header->addWidget(m_statusFilterButton);
    m_timeFilterButton = headerButton(QStringLiteral("Zeit-Filter"), "preOrderTimeFilter", m_sectionHeader);
    connect(m_timeFilterButton, &QToolButton::clicked, this, [this] { showPreOrderFilterMenu(); });
    header->addWidget(m_timeFilterButton);
    m_newCustomerButton = headerButton(QStringLiteral("Neuer Kunde"), "newCustomer", m_sectionHeader);
    m_newCustomerButton->setText(icons::glyph("person_add"));
    connect(m_newCustomerButton, &QToolButton::clicked, this, [this] { showCreateCustomerDialog(); });
    header->addWidget(m_newCustomerButton);
    column->addWidget(m_sectionHeader);
    m_sectionDivider = new QFrame(content);
    m_sectionDivider->setObjectName(QStringLiteral("sectionDivider"));
    m_sectionDivider->setFixedHeight(1);
    m_sectionDivider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::color(ColorRole::Divider).name()));
    theme::onChange(m_sectionDivider, [this] {
        m_sectionDivider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::color(ColorRole::Divider).name()));
    });
    column->addWidget(m_sectionDivider);

    m_sectionStack = new QStackedWidget(content);
    // The first page is made current (shown) as it comes.
    m_emptySection = centredText(QStringLiteral("Keine Einträge in dieser Sektion"), 16, ColorRole::TextMuted, m_sectionStack);
    m_emptySection->setObjectName(QStringLiteral("emptySection"));
    m_sectionStack->addWidget(m_emptySection);

    m_gridScroll = scrollArea(m_sectionStack, Qt::Vertical);
    m_gridScroll->setObjectName(QStringLiteral("seatGridScroll"));
    m_sectionStack->addWidget(m_gridScroll);
    m_grid = scrolledContent<SeatTileGrid>(m_gridScroll);
    connect(m_grid, &SeatTileGrid::seatTapped, this, [this](const QString& id) { openSeat(id); });
    connect(m_grid, &SeatTileGrid::seatLongPressed, this, [this](const QString& id) { longPressSeat(id); });

    m_plan = new InteractiveFloorPlan(m_sectionStack);
    connect(m_plan, &InteractiveFloorPlan::seatTapped, this, [this](const QString& id) { openSeat(id); });
    connect(m_plan, &InteractiveFloorPlan::seatLongPressed, this, [this](const QString& id) { longPressSeat(id); });
    m_sectionStack->addWidget(m_plan);
    connect(m_sectionStack, &QStackedWidget::currentChanged, this, [this] { forgetHiddenSearches(); });
    column->addWidget(m_sectionStack, 1);
    return content;
}

SideDrawer* TableMapScreen::drawer()
{
    if (!m_drawer)
        m_drawer = new SideDrawer(this, [branchId = m_branchId](QWidget* panel) {
            return new PosSidebarDrawer(branchId, PosSidebarDrawer::Variant::TableMap, panel);
        });
    return m_drawer;
}

KioskLanding* TableMapScreen::specialLanding()
{
    if (!m_specialLanding) {
        m_specialLanding = new KioskLanding(m_branchId, m_faces);
        m_specialLanding->setObjectName(QStringLiteral("specialBookingsLanding"));
        m_faces->addWidget(m_specialLanding);
    }
    return m_specialLanding;
}

SpecialBookingsList* TableMapScreen::specialList()
{
    if (!m_specialList) {
        m_specialList = new SpecialBookingsList(m_sectionStack);
        connect(m_specialList, &SpecialBookingsList::seatTapped, this, [this](const QString& key) { openSeat(key); });
        m_sectionStack->addWidget(m_specialList);
    }
    return m_specialList;
}

PreOrderListView* TableMapScreen::preOrderList()
{
    if (!m_preOrderList) {
        m_preOrderList = new PreOrderListView(m_branchId, m_sectionStack);
        m_sectionStack->addWidget(m_preOrderList);
    }
    return m_preOrderList;
}

CustomerListView* TableMapScreen::customerList()
{
    if (!m_customerList) {
        m_customerList = new CustomerListView(m_sectionStack);
        connect(m_customerList, &CustomerListView::customerTapped, this, [this](const QString& id) { openSeat(id); });
        connect(m_customerList, &CustomerListView::customerLongPressed, this,
                [this](const QString& id) { longPressCustomer(id); });
        m_sectionStack->addWidget(m_customerList);
    }
    return m_customerList;
}

// --- preferences and timers ------------------------------------------------------

void TableMapScreen::loadPreferences()
{
    try {
        platform::Preferences& prefs = platform::preferences();
        m_selectedRoomGroupId = prefs.getString(kRoomGroupKey);
        m_selectedSectionId = prefs.getString(kSectionKey);
        m_viewMode = viewModeFromStored(prefs.getString(kViewModeKey));
        m_preOrderFilter = prefs.getString(kPreOrderFilterKey).value_or(QStringLiteral("upcoming"));
        m_preOrderStatusFilter = prefs.getString(kPreOrderStatusFilterKey).value_or(QStringLiteral("open"));
    } catch (const std::exception& e) {
        lcMap(QStringLiteral("⚠️ Preferences: ") + errorText(e));
    }
}

void TableMapScreen::savePreference(const QString& key, const QString& value)
{
    try {
        platform::preferences().setString(key, value);
    } catch (const std::exception& e) {
        lcMap(QStringLiteral("⚠️ Preferences: ") + errorText(e));
    }
}

void TableMapScreen::startAutoRefresh()
{
    if (m_refreshTimer->isActive())
        return;
    m_autoRefreshActive = true;
    m_refreshTimer->start(std::chrono::seconds(kRefreshSeconds));
}

void TableMapScreen::stopAutoRefresh()
{
    m_autoRefreshActive = false;
    m_refreshTimer->stop();
}

void TableMapScreen::refreshMap()
{
    // A load still on its way is waited for: against a server slower than
    // the refresh, each new load would drop the answer of the one before, so
    // the map would never change while the requests pile up. (The client's
    // time-outs end a load that gets no answer.) Meanwhile the header says
    // how old the map is.
    if (m_map.isLoading()) {
        renderStaleness();
        return;
    }
    state::container().invalidate(mapDataProvider(m_branchId));
}

void TableMapScreen::startTimeTrackingTimer()
{
    m_timeTrackingTimer = platform::clock().createTimer(this);
    connect(m_timeTrackingTimer, &platform::Timer::timeout, this, [this] {
        // Only while the serving member is clocked in: the drawer shows the time worked.
        auto& c = state::container();
        const state::AsyncValue<AuthState> auth = c.read(authStateProvider);
        const std::optional<QString> staffId = auth.hasValue() ? auth.value().selectedStaffId : std::nullopt;
        if (staffId && c.notifier(timeTrackingProvider)->state().isClockedIn(*staffId))
            render();
    });
    m_timeTrackingTimer->start(std::chrono::seconds(kRepaintSeconds));
}

// --- rendering ----------------------------------------------------------------------

void TableMapScreen::onMapData(const state::AsyncValue<MapData>& map)
{
    const bool newFailure = map.hasError() && !map.isLoading() && map.error() != m_map.error();
    m_map = map;
    if (map.hasValue() && !map.isLoading() && !map.hasError())
        m_lastAnswerAt = platform::clock().now();
    renderStaleness();
    if (newFailure) {
        lcMap(QStringLiteral("Error: ") + errorText(map.error()));
        lcMap(QStringLiteral("Stack: ") + exceptionTypeName(map.error()));
    }
    // A failure stays on screen while the next refresh runs, so that an
    // outage does not flicker between the map and the error view.
    if (map.hasError() && (!map.isLoading() || m_view->face() == AsyncView::Face::Error)) {
        m_view->showError(map.error());
        return;
    }
    if (map.hasValue()) {
        // A page that has not been on screen yet (in a window that waits for
        // its first frame, or just made by the router) is laid out when it
        // shows: the map is drawn then, once, for the width it gets. Drawn
        // now, it would be drawn for a width it never has (and, that narrow,
        // with the strips of a narrow window) and then again. A page hidden
        // under another one keeps drawing (and checking for QR orders).
        // Where the map leads elsewhere (a kiosk, special bookings) that is
        // decided at once.
        const bool laidOut = window()->isVisible() && (isVisible() || m_renderCount > 0);
        if (!laidOut && mapLanding(map.value()) == MapLanding::Map)
            m_renderAwaitsShow = true;
        else
            renderMap(map.value());
        m_view->showContent();
        return;
    }
    m_view->showLoading();
}

void TableMapScreen::render()
{
    renderHeader();
    if (m_map.hasValue())
        renderMap(m_map.value());
}

void TableMapScreen::renderMap(const MapData& map)
{
    m_renderAwaitsShow = false;
    ++m_renderCount;
    if (!map.branch.isKioskMode)
        queueQrCheck();

    switch (mapLanding(map)) {
    case MapLanding::Kiosk:
        stopAutoRefresh();
        m_faces->setCurrentWidget(m_kioskFace);
        queueKioskRedirect();
        return;
    case MapLanding::SpecialBookings:
        stopAutoRefresh();
        specialLanding()->setMap(map);
        m_faces->setCurrentWidget(m_specialLanding);
        return;
    case MapLanding::Map: break;
    }
    if (!m_autoRefreshActive)
        startAutoRefresh();

    const QDateTime now = mapNow();
    const ActiveCarts carts(map);
    const std::vector<RoomGroupEntry> entries = roomGroupEntries(map, now);
    // A stored choice that no longer fits the map gives way to the first
    // fitting one; the correction is shown, not stored.
    const MapSelection selection = settledSelection(map, entries, {m_selectedRoomGroupId, m_selectedSectionId});
    m_selectedRoomGroupId = selection.roomGroupId;
    m_selectedSectionId = selection.sectionId;
    const std::vector<const Section*> visible = visibleSections(map, m_selectedRoomGroupId);
    if (visible.empty()) {
        m_faces->setCurrentWidget(m_noSectionsFace);
        return;
    }
    const Section* current = currentSection(visible, m_selectedSectionId);
    const std::vector<const Seat*> seats = activeSeatsOfSection(map, current->id);
    int occupied = 0;
    for (const Seat* seat : seats)
        occupied += carts.isOccupied(seat->id);
    m_header->setCounter(occupied, int(seats.size()));
    m_header->setViewMode(m_viewMode);
    m_faces->setCurrentWidget(m_mapFace);
    renderBody(map, carts, entries, visible, *current, seats);
}

void TableMapScreen::queueKioskRedirect()
{
    if (m_kioskRedirectQueued)
        return;
    m_kioskRedirectQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_kioskRedirectQueued = false;
        AppRouter* router = AppRouter::of(this);
        if (!router)
            return;
        // A refresh that lands while an expense, an invoice or the day's
        // closing is open over the map leaves that screen where it is.
        if (router->currentPage() != this) {
            lcMap(QStringLiteral("Kiosk redirect waits: the map is covered"));
            redirectWhenShownAgain(router);
            return;
        }
        router->go(routes::order(m_branchId, QStringLiteral("kiosk")));
    });
}

void TableMapScreen::redirectWhenShownAgain(AppRouter* router)
{
    if (m_followedRouter == router)
        return;
    m_followedRouter = router;
    // The map's answer as it is then decides: it may no longer be a kiosk's.
    connect(router, &AppRouter::locationChanged, this, [this, router] {
        if (router->currentPage() == this && m_map.hasValue() && mapLanding(m_map.value()) == MapLanding::Kiosk)
            queueKioskRedirect();
    });
}

void TableMapScreen::renderHeader()
{
    auto& c = state::container();
    m_header->setWindowWidth(width());
    m_header->setViewMode(m_viewMode);

    const bool staffLoading = m_staff.isLoading() && !m_staff.hasValue();
    if (staffLoading)
        m_header->setStaff(QStringLiteral("..."), QStringLiteral("Laden..."));
    else if (m_staff.hasError() && !m_staff.hasValue())
        m_header->setStaff(QStringLiteral("?"), QStringLiteral("Fehler"));
    else if (const std::optional<StaffMember>* member = m_staff.valueOrNull(); member && *member)
        m_header->setStaff((*member)->initials(), (*member)->fullName());
    else
        m_header->setStaff(QStringLiteral("U"), QStringLiteral("User"));
    // The first frame waits (briefly) for the member's name too, so that
    // its "Laden..." is not flashed.
    markAwaitingData(this, staffLoading);

    // "Direktverkauf" follows this branch's settings only. After a change of
    // branch the provider keeps the previous branch's settings while it loads
    // the new ones (and the branch becomes the current one only after the
    // first frame), so the button waits for this branch's answer.
    bool directSale = false;
    if (c.read(currentBranchIdProvider) != m_branchId) {
        m_branchSettingsLoaded = false;
    } else {
        const state::AsyncValue<POSSettings> settings = c.read(posSettingsProvider);
        if (!settings.isLoading())
            m_branchSettingsLoaded = true;
        directSale = m_branchSettingsLoaded && settings.hasValue() && !settings.hasError() && settings.value().erpEnabled;
    }
    m_header->setDirectSaleVisible(directSale);
    renderStaleness();

    const state::AsyncValue<std::optional<CompanySettings>> company = c.read(companySettingsProvider);
    const bool showLogo = company.hasValue() && !company.hasError() && company.value() && company.value()->logoUrl &&
                          !company.value()->logoUrl->isEmpty();
    if (!showLogo) {
        m_header->hideLogo();
    } else if (!m_logoRequested) {
        m_logoRequested = true;
        loadLogo();
    }
}

void TableMapScreen::renderStaleness()
{
    const std::optional<QString> note = staleMapNote(m_lastAnswerAt, platform::clock().now());
    m_header->setStaleNote(note.value_or(QString()));
}

ScreenTask TableMapScreen::loadLogo()
{
    // The logo always comes from the company-logo address of the configured server.
    try {
        const QImage logo = co_await loadBackendImage(ApiConfig::baseUrl() + QStringLiteral("/api/pos/company-logo"));
        m_header->setLogo(logo);
    } catch (const std::exception&) {
        lcMap(QStringLiteral("Logo load error: ") + errorText(std::current_exception()));
        m_header->setLogoPlaceholder();
    }
}

bool TableMapScreen::isWide() const { return isWideBody(m_body->width() > 0 ? m_body->width() : width()); }

OpenTablesList* TableMapScreen::openList()
{
    if (!m_openList) {
        m_openList = new OpenTablesList(m_openPanel);
        connect(m_openList, &OpenTablesList::filterChosen, this, [this](const QString& filter) { chooseOpenTablesFilter(filter); });
        connect(m_openList, &OpenTablesList::tableTapped, this, [this](const QString& key) { openSeat(key); });
        m_openPanel->layout()->addWidget(m_openList);
    }
    return m_openList;
}

void TableMapScreen::renderBody(const MapData& map, const ActiveCarts& carts, const std::vector<RoomGroupEntry>& entries,
                                const std::vector<const Section*>& visible, const Section& current,
                                const std::vector<const Seat*>& seats)
{
    const bool wide = isWide();
    const bool open = m_viewMode == QLatin1String("open");
    const bool widePlan = wide && m_viewMode == QLatin1String("plan");
    const bool wideGrid = wide && !open && !widePlan;

    m_planChips->setVisible(widePlan);
    m_sidebarPanel->setVisible(wideGrid);
    if (open)
        openList();   // built before its panel shows, so that it shows with it
    m_openPanel->setVisible(open);
    m_openPanel->setRadius(16);
    m_contentPanel->setVisible(!open);
    m_contentPanel->setRadius(wideGrid ? 16 : 0);
    if (!wide && !open)
        narrowStrips();   // built before it shows, so that it shows with the rest
    if (m_narrowStrips)
        m_narrowStrips->setVisible(!wide && !open);
    if (open) {
        m_openList->setMap(map, m_openTablesSectionFilter);
        m_openTablesSectionFilter = m_openList->filter();
        return;
    }

    std::vector<SelectorItem> groupItems;
    for (const RoomGroupEntry& entry : entries)
        groupItems.push_back({entry.id, entry.name, roomGroupIcon(entry.id), std::nullopt, entry.id == m_selectedRoomGroupId});
    std::vector<SelectorItem> sectionItems;
    for (const Section* section : visible)
        sectionItems.push_back({section->id, section->name, sectionKindIcon(sectionKind(section->id)),
                                sectionOccupancy(map, section->id, carts), section->id == current.id});

    if (widePlan)
        m_planChips->setItems(groupItems);
    if (wideGrid) {
        m_roomGroupsHeading->setVisible(!entries.empty());
        m_sidebarRoomGroups->setItems(groupItems);
        m_sidebarSections->setItems(sectionItems);
    }
    if (!wide) {
        m_roomGroupStrip->setVisible(!entries.empty());
        m_narrowRoomGroups->setItems(groupItems);
        m_narrowSections->setItems(sectionItems);
    }

    // The width the section's content gets: the body less its padding and the side bar.
    const int bodyWidth = m_body->width() > 0 ? m_body->width() : width();
    const int areaWidth = bodyWidth - 2 * kBodyPadding - (wideGrid ? kSidebarWidth + kGap : 0);
    renderSectionContent(map, carts, current, seats, areaWidth);
}

void TableMapScreen::renderSectionContent(const MapData& map, const ActiveCarts& carts, const Section& current,
                                          const std::vector<const Seat*>& seats, int areaWidth)
{
    const bool gridMode = m_viewMode == QLatin1String("grid");
    m_sectionHeader->setVisible(gridMode);
    m_sectionDivider->setVisible(gridMode);
    m_sectionIcon->setText(icons::glyph(sectionKindIcon(sectionKind(current.id))));
    m_sectionName->setText(current.name);
    const SectionKind kind = sectionKind(current.id);
    m_statusFilterButton->setVisible(kind == SectionKind::PreOrders);
    m_timeFilterButton->setVisible(kind == SectionKind::PreOrders);
    m_newCustomerButton->setVisible(kind == SectionKind::Customers);
    // Filled while a filter narrows more than by default.
    m_statusFilterButton->setText(icons::glyph(m_preOrderStatusFilter == QLatin1String("open") ? "filter_list" : "filter_alt"));
    m_timeFilterButton->setText(icons::glyph(
        m_preOrderFilter == QLatin1String("all") || m_preOrderFilter.startsWith(preorders::kDateEntry) ? "access_time_filled"
                                                                                                      : "access_time"));

    if (seats.empty()) {
        m_sectionStack->setCurrentWidget(m_emptySection);
        return;
    }
    switch (sectionContentKind(current.id)) {
    case SectionKind::SpecialBookings:
        specialList()->setSeats(seats, map);
        m_sectionStack->setCurrentWidget(m_specialList);
        return;
    case SectionKind::PreOrders:
        preOrderList()->setFilters(m_preOrderFilter, m_preOrderStatusFilter);
        m_preOrderList->setSeats(seats);
        m_sectionStack->setCurrentWidget(m_preOrderList);
        return;
    case SectionKind::Customers:
        customerList()->setSeats(seats, map);
        m_sectionStack->setCurrentWidget(m_customerList);
        return;
    case SectionKind::Table: break;
    }

    const QDateTime now = mapNow();
    if (areaWidth >= 800 && m_viewMode == QLatin1String("plan") && hasFloorPlan(map, m_selectedRoomGroupId)) {
        QHash<QString, bool> occupied;
        QHash<QString, int> minutes;
        occupied.reserve(qsizetype(map.seats.size()));
        minutes.reserve(qsizetype(map.seats.size()));
        for (const Seat& seat : map.seats) {
            occupied.insert(seat.id, carts.isOccupied(seat.id));
            minutes.insert(seat.id, seatMinutes(seat.id, carts, now));
        }
        m_plan->setContent(map.seats, map.sections, map.floorPlanLines, std::move(occupied), std::move(minutes),
                           m_selectedRoomGroupId);
        m_sectionStack->setCurrentWidget(m_plan);
        return;
    }
    std::vector<SeatTile> tiles;
    tiles.reserve(seats.size());
    for (const Seat* seat : seats)
        tiles.push_back({seat->id, seat->name, seatTileState(*seat, carts, map, now)});
    m_grid->setAreaWidth(areaWidth);
    m_grid->setTiles(tiles);
    m_sectionStack->setCurrentWidget(m_gridScroll);
}

// --- taps -----------------------------------------------------------------------------

void TableMapScreen::setViewMode(const QString& mode)
{
    m_viewMode = mode;
    render();
    forgetHiddenSearches();
    savePreference(kViewModeKey, mode);
}

void TableMapScreen::selectRoomGroupFromSidebar(const QString& id)
{
    m_selectedRoomGroupId = id;
    m_selectedSectionId = m_map.hasValue() ? sectionForSidebarRoomGroup(m_map.value(), id) : std::nullopt;
    render();
    savePreference(kRoomGroupKey, id);
}

void TableMapScreen::selectRoomGroupFromChip(const QString& id)
{
    m_selectedRoomGroupId = id;
    m_selectedSectionId = m_map.hasValue() ? sectionForNarrowRoomGroup(m_map.value(), id) : std::nullopt;
    render();
    savePreference(kRoomGroupKey, id);
}

void TableMapScreen::selectRoomGroupFromPlan(const QString& id)
{
    // A tap on the chosen chip leaves everything as it is; the section stays.
    if (id == m_selectedRoomGroupId)
        return;
    m_selectedRoomGroupId = id;
    render();
    savePreference(kRoomGroupKey, id);
}

void TableMapScreen::selectSection(const QString& id)
{
    m_selectedSectionId = id;
    render();
    savePreference(kSectionKey, id);
}

void TableMapScreen::openSeat(const QString& seatId)
{
    if (AppRouter* router = AppRouter::of(this))
        router->go(routes::order(m_branchId, seatKey(seatId)));
}

void TableMapScreen::longPressSeat(const QString& seatId)
{
    if (!m_map.hasValue() || m_map.value().seats.empty())
        return;
    const MapData& map = m_map.value();
    const Seat* seat = &map.seats.front();
    for (const Seat& s : map.seats)
        if (s.id == seatId) {
            seat = &s;
            break;
        }
    if (isSeatOccupied(seatId, map))
        showSeatContextMenu(*seat, map);
}

void TableMapScreen::openDrawer() { drawer()->openDrawer(); }

void TableMapScreen::openDirectSale()
{
    if (AppRouter* router = AppRouter::of(this))
        router->push(routes::directSale(m_branchId));
}

ScreenTask TableMapScreen::changeServer()
{
    auto& c = state::container();
    co_await showChangeServerDialog(this, c.read(serverUrlProvider), c);
}

void TableMapScreen::showSeatContextMenu(const Seat& seat, const MapData& map) { m_seatActions->showSeatContextMenu(seat, map); }

void TableMapScreen::longPressCustomer(const QString& seatId)
{
    // Only a customer with an open cart has the seat menu.
    if (!m_map.hasValue() || !isSeatOccupied(seatId, m_map.value()))
        return;
    for (const Seat& seat : m_map.value().seats)
        if (seat.id == seatId) {
            showSeatContextMenu(seat, m_map.value());
            return;
        }
}

ScreenTask TableMapScreen::showPreOrderFilterMenu()
{
    const std::vector<preorders::MenuEntry> entries = preorders::timeMenuEntries(m_preOrderFilter);
    QStringList labels;
    int current = -1;
    for (const preorders::MenuEntry& entry : entries) {
        const bool isCurrent = entry.value == preorders::kDateEntry ? m_preOrderFilter.startsWith(preorders::kDateEntry)
                                                                     : entry.value == m_preOrderFilter;
        if (isCurrent)
            current = int(labels.size());
        labels << entry.label;
    }
    auto* menu = new ChoiceMenu(m_timeFilterButton, labels, current);
    menu->setObjectName(QStringLiteral("preOrderTimeMenu"));
    const int chosen = co_await menu->choose();
    if (chosen < 0)
        co_return;
    QString filter = entries[std::size_t(chosen)].value;
    if (filter == preorders::kDateEntry) {
        const QDate today = platform::clock().now().date();
        auto* picker = new DatePickerDialog(this, preorders::filterDate(m_preOrderFilter).value_or(today), QDate(2024, 1, 1),
                                            today.addDays(365));
        picker->setObjectName(QStringLiteral("preOrderDatePicker"));
        const std::optional<QDate> day = co_await picker->pick();
        if (!day)
            co_return;
        filter = preorders::kDateEntry + day->toString(QStringLiteral("yyyy-MM-dd"));
    }
    m_preOrderFilter = filter;
    render();
    savePreference(kPreOrderFilterKey, filter);
}

ScreenTask TableMapScreen::showPreOrderStatusFilterMenu()
{
    const std::vector<preorders::MenuEntry>& entries = preorders::statusMenuEntries();
    QStringList labels;
    int current = -1;
    for (const preorders::MenuEntry& entry : entries) {
        if (entry.value == m_preOrderStatusFilter)
            current = int(labels.size());
        labels << entry.label;
    }
    auto* menu = new ChoiceMenu(m_statusFilterButton, labels, current);
    menu->setObjectName(QStringLiteral("preOrderStatusMenu"));
    const int chosen = co_await menu->choose();
    if (chosen < 0)
        co_return;
    m_preOrderStatusFilter = entries[std::size_t(chosen)].value;
    render();
    savePreference(kPreOrderStatusFilterKey, m_preOrderStatusFilter);
}

void TableMapScreen::showCreateCustomerDialog()
{
    auto* dialog = new CreateCustomerDialog(this, m_branchId);
    dialog->open();
}

void TableMapScreen::chooseOpenTablesFilter(const QString& filter)
{
    m_openTablesSectionFilter = filter;
    render();
}

void TableMapScreen::forgetHiddenSearches()
{
    // A search typed into a list ends when the list leaves the screen: coming
    // back to the customers or pre-orders shows all of them again.
    const bool sectionShown = m_faces->currentWidget() == m_mapFace && m_viewMode != QLatin1String("open");
    const QWidget* shown = sectionShown ? m_sectionStack->currentWidget() : nullptr;
    if (m_customerList && shown != m_customerList && !m_customerList->search().isEmpty())
        m_customerList->setSearch({});
    if (m_preOrderList && shown != m_preOrderList && !m_preOrderList->search().isEmpty())
        m_preOrderList->setSearch({});
}

void TableMapScreen::queueQrCheck()
{
    // After the frame: QR orders of a branch that is not a kiosk. The first
    // map of a shown screen goes on screen before the check runs: the check
    // waits for the screen's first paint.
    if (!m_painted && isVisible()) {
        m_qrCheckAwaitsFrame = true;
        return;
    }
    QTimer::singleShot(0, this, [this] { runQrCheck(); });
}

void TableMapScreen::runQrCheck()
{
    m_qrCheckAwaitsFrame = false;
    if (const MapData* data = m_map.valueOrNull(); data && !data->branch.isKioskMode)
        checkForNewQrOrders(m_map.sharedValue());
}

void TableMapScreen::checkForNewQrOrders(std::shared_ptr<const MapData> map)
{
    // The check runs detached: a ticket that was announced still prints, and
    // its cart is still marked, when the waiter has left the map meanwhile.
    // Nothing in it holds the screen; the announcements outlive it, and
    // "Anzeigen" goes through the router, which stays.
    auto& c = state::container();
    const QPointer<TableMapScreen> self(this);
    const QPointer<AppRouter> router(AppRouter::of(this));
    const QPointer<QWidget> window(this->window());
    const QString branchId = m_branchId;
    QrOrderCheck check{
        .branchId = branchId,
        .map = std::move(map),
        .cartService = c.read(cartServiceProvider),
        .printer = [&c, branchId]() -> QCoro::Task<std::optional<PrinterService>> {
            co_return co_await c.future(branchPrinterServiceProvider(branchId));
        },
        .announce =
            [window, router, branchId](const NewQrOrderInfo& order) {
                if (!window)
                    return;
                announceQrOrder(window, order, [router, branchId, key = qrOrderSeatKey(order.seatId)] {
                    if (router)
                        router->go(routes::order(branchId, key));
                });
            },
        .stillShown = [self] { return !self.isNull(); },
    };
    spawn(c.read(qrOrderNotificationServiceProvider)->runCheck(std::move(check)), lcMap.component());
}

// --- events -----------------------------------------------------------------------------

void TableMapScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), theme::color(ColorRole::PageBackground));
    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, [this] {
            drawer();
            if (m_qrCheckAwaitsFrame)
                runQrCheck();
        });
    }
}

void TableMapScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The map that waited for the window to show, unless the body's first
    // size drew it already.
    if (m_renderAwaitsShow && m_map.hasValue())
        renderMap(m_map.value());
}

void TableMapScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    renderHeader();
}

bool TableMapScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The body's own width decides between the wide and the narrow layout and sizes the grid.
    if (watched == m_body && event->type() == QEvent::Resize && m_map.hasValue()) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (m_renderAwaitsShow || resize->size().width() != resize->oldSize().width())
            renderMap(m_map.value());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vpos
