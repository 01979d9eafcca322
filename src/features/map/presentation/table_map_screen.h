#pragma once
// "/map/:branchId": the home screen of a branch. The branch's sections and
// tables, kept fresh by a refresh every 5 seconds: a header bar (who serves,
// the company logo, "Direktverkauf", the view modes grid / plan / open, the
// current section's occupancy) above the room groups and sections (side bar
// on a wide window, chips on a narrow one) and the current section's tables
// as tiles or on the floor plan. A kiosk branch, or a map without sections or
// seats, goes on to the kiosk order screen; a branch whose sections are all
// special bookings lands on the special bookings.
//
// Built once; every map-data answer, every tap and every change of the width
// renders the state again by setting properties. The refresh keeps all
// widgets: tiles and chips are reused and only what changed repaints.
#include "core/models/map_data.h"
#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/map/models/table_map_rules.h"
#include "shared/screen/screen_task.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace vpos {

class AppRouter;
class AsyncView;
class ChipFlow;
class CustomerListView;
class InteractiveFloorPlan;
class KioskLanding;
class MapHeaderBar;
class MapPanel;
class OpenTablesList;
class PreOrderListView;
class SeatActions;
class SeatTileGrid;
class SelectorList;
class SideDrawer;
class SpecialBookingsList;
struct StaffMember;

namespace platform {
class Timer;
}

class TableMapScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshSeconds = 5;
    static constexpr int kRepaintSeconds = 60;

    explicit TableMapScreen(const QString& branchId, QWidget* parent = nullptr);
    ~TableMapScreen() override;

    const QString& branchId() const { return m_branchId; }
    const QString& viewMode() const { return m_viewMode; }
    const std::optional<QString>& selectedRoomGroupId() const { return m_selectedRoomGroupId; }
    const std::optional<QString>& selectedSectionId() const { return m_selectedSectionId; }
    bool isAutoRefreshActive() const { return m_autoRefreshActive; }
    // How often the state was rendered (tests: the 60-second repaint).
    int renderCount() const { return m_renderCount; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Built once.
    void buildMapFace(QWidget* face);
    OpenTablesList* openList();
    QWidget* buildBody(QWidget* parent);
    QWidget* buildSidebar(QWidget* parent);
    QWidget* buildSectionContent(QWidget* parent);
    QWidget* narrowStrips();
    // The drawer is not in the first frame: made on first use, or right after
    // the first frame has been painted, whichever comes first (a waiter's
    // first tap on the menu does not wait for it).
    SideDrawer* drawer();
    // The faces and lists of special room groups: made when first shown. A
    // widget under the application's style sheet holds caches of its style
    // (several kilobytes) once polished, shown or hidden.
    KioskLanding* specialLanding();
    SpecialBookingsList* specialList();
    PreOrderListView* preOrderList();
    CustomerListView* customerList();

    // Preferences and timers.
    void loadPreferences();
    void savePreference(const QString& key, const QString& value);
    void startAutoRefresh();
    void stopAutoRefresh();
    void refreshMap();
    void startTimeTrackingTimer();

    // Rendering.
    void onMapData(const state::AsyncValue<MapData>& map);
    void render();
    void renderMap(const MapData& map);
    void renderHeader();
    void renderStaleness();
    void renderBody(const MapData& map, const tablemap::ActiveCarts& carts, const std::vector<tablemap::RoomGroupEntry>& entries,
                    const std::vector<const Section*>& visible, const Section& current, const std::vector<const Seat*>& seats);
    void renderSectionContent(const MapData& map, const tablemap::ActiveCarts& carts, const Section& current,
                              const std::vector<const Seat*>& seats, int areaWidth);
    bool isWide() const;
    // A kiosk's map gives way to the kiosk's order screen, once the map is the
    // screen shown (never from under a screen opened over it).
    void queueKioskRedirect();
    void redirectWhenShownAgain(AppRouter* router);

    // Taps.
    void setViewMode(const QString& mode);
    void selectRoomGroupFromSidebar(const QString& id);
    void selectRoomGroupFromChip(const QString& id);
    void selectRoomGroupFromPlan(const QString& id);
    void selectSection(const QString& id);
    void openSeat(const QString& seatId);
    void longPressSeat(const QString& seatId);
    void openDrawer();
    void openDirectSale();
    ScreenTask changeServer();
    ScreenTask loadLogo();

    // The seat menu of an occupied seat; the booking sections' header buttons.
    void showSeatContextMenu(const Seat& seat, const MapData& map);
    void longPressCustomer(const QString& seatId);
    ScreenTask showPreOrderFilterMenu();
    ScreenTask showPreOrderStatusFilterMenu();
    void showCreateCustomerDialog();
    void chooseOpenTablesFilter(const QString& filter);
    // The customer and pre-order lists keep their search only while they are on screen.
    void forgetHiddenSearches();

    // Hooks of the table map's further parts.
    void queueQrCheck();
    void runQrCheck();
    void checkForNewQrOrders(std::shared_ptr<const MapData> map);

    QString m_branchId;

    // State.
    std::optional<QString> m_selectedRoomGroupId;
    std::optional<QString> m_selectedSectionId;
    QString m_viewMode = QStringLiteral("grid");
    QString m_preOrderFilter = QStringLiteral("upcoming");
    QString m_preOrderStatusFilter = QStringLiteral("open");
    QString m_openTablesSectionFilter = QStringLiteral("all");
    bool m_autoRefreshActive = false;
    bool m_kioskRedirectQueued = false;
    QPointer<AppRouter> m_followedRouter;   // told of navigations while a redirect waits
    bool m_logoRequested = false;
    int m_renderCount = 0;
    bool m_painted = false;              // the screen has painted its first frame
    bool m_qrCheckAwaitsFrame = false;   // a QR check waits for the screen's first paint
    bool m_renderAwaitsShow = false;     // the map waits for the page to show
    state::AsyncValue<MapData> m_map;
    // When the server last answered with the map (platform clock); a map kept
    // from an earlier visit counts from the screen's opening.
    QDateTime m_lastAnswerAt;
    // The till settings in force are this branch's: they had loaded while
    // this branch was the current one. Until then they may be another's.
    bool m_branchSettingsLoaded = false;
    state::AsyncValue<std::optional<StaffMember>> m_staff;
    platform::Timer* m_refreshTimer = nullptr;
    platform::Timer* m_timeTrackingTimer = nullptr;

    // Widgets.
    SideDrawer* m_drawer = nullptr;
    AsyncView* m_view = nullptr;
    QStackedWidget* m_faces = nullptr;
    QWidget* m_kioskFace = nullptr;
    KioskLanding* m_specialLanding = nullptr;
    QWidget* m_noSectionsFace = nullptr;
    QWidget* m_mapFace = nullptr;
    MapHeaderBar* m_header = nullptr;
    QWidget* m_body = nullptr;
    ChipFlow* m_planChips = nullptr;
    MapPanel* m_sidebarPanel = nullptr;
    QWidget* m_roomGroupsHeading = nullptr;
    std::unique_ptr<SelectorList> m_sidebarRoomGroups;
    std::unique_ptr<SelectorList> m_sidebarSections;
    MapPanel* m_contentPanel = nullptr;
    MapPanel* m_openPanel = nullptr;
    OpenTablesList* m_openList = nullptr;   // built when the open tables view is first shown
    QWidget* m_narrowStrips = nullptr;      // built when the window is first narrow
    QWidget* m_roomGroupStrip = nullptr;
    std::unique_ptr<SelectorList> m_narrowRoomGroups;
    std::unique_ptr<SelectorList> m_narrowSections;
    QWidget* m_sectionHeader = nullptr;
    QLabel* m_sectionIcon = nullptr;
    QLabel* m_sectionName = nullptr;
    QWidget* m_sectionDivider = nullptr;
    QStackedWidget* m_sectionStack = nullptr;
    QLabel* m_emptySection = nullptr;
    QToolButton* m_statusFilterButton = nullptr;
    QToolButton* m_timeFilterButton = nullptr;
    QToolButton* m_newCustomerButton = nullptr;
    SpecialBookingsList* m_specialList = nullptr;
    PreOrderListView* m_preOrderList = nullptr;
    CustomerListView* m_customerList = nullptr;
    QScrollArea* m_gridScroll = nullptr;
    SeatTileGrid* m_grid = nullptr;
    InteractiveFloorPlan* m_plan = nullptr;
    SeatActions* m_seatActions = nullptr;
};

}  // namespace vpos
