#pragma once
// The order screen of one seat. Its state and its dealings with the back end
// live in SeatSession; this widget shows them: the header (menu in
// kiosk mode, booking log, warehouse scanner, units, total, search, other
// devices at the seat, the seat's name, back), the catalogue pane beside the
// cart panel (800 px and wider) or above the action bar with its cart sheet
// (narrower), the loading veil, the face of a cart that could not be loaded,
// and the controller's messages as snack bars. The cart's buttons run
// OrderCartActions ("Absenden", pay) and the screen's own dialogs (clearing,
// transfer, split).
//
// Leaving: back, Escape and a fast fling to the left send a changed cart to
// the kitchen, otherwise they go back to the table map. After a send that
// failed they leave with the same lines unsent, so a printer that is away
// never holds the waiter at the table.
#include "features/order/models/cart_additions.h"
#include "features/order/services/seat_session.h"
#include "features/order/services/order_kitchen_output.h"
#include "shared/screen/screen_task.h"

#include <memory>

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace vpos {

class CartActionBar;
class CartPanel;
class CatalogPane;
class OrderCartActions;
class SeatTitleLabel;
class MaterialButton;
class SideDrawer;
namespace platform {
class Timer;
}
class TableMovesFlow;

class OrderScreen : public QWidget {
    Q_OBJECT
public:
    OrderScreen(const QString& branchId, const QString& seatId, QWidget* parent = nullptr);
    ~OrderScreen() override;

    const QString& branchId() const { return m_branchId; }
    const QString& seatId() const { return m_seatId; }
    SeatSession& controller() const { return *m_controller; }
    CatalogPane* catalogPane() const { return m_catalog; }

    // From this width on, header and body are the wide ones.
    static constexpr int kWideFrom = 800;
    // A fling to the left faster than this (pixels per second) leaves.
    static constexpr double kLeaveFlingSpeed = 300;
    static bool isLeaveFling(double velocityX) { return velocityX < -kLeaveFlingSpeed; }
    bool isWide() const { return m_wide; }

    // The ways out: back and the system back; a horizontal fling.
    void requestBack();
    void handleFling(double velocityX);
    // "Absenden": the cart's new units to kitchen and bar, then away from
    // the table (see OrderCartActions).
    void sendToKitchen();
    ScreenTask navigateBackToMap();

    // A tap on a product: its dialogs (price, sides), then the line and its
    // deposit, then a save. A long press: the keypad first.
    ScreenTask addToCart(vpos::Product product, int quantity = 1);
    ScreenTask showQuantityDialog(vpos::Product product);
    // Moving the table or a part of it to another table ("Umbuchen", "Splitten").
    TableMovesFlow* tableMoves() const { return m_tableMoves; }
    // The cart's buttons: their storno tickets first, then the picker or the
    // split dialog; a storno that did not print keeps the waiter here.
    enum class TableMove { transfer, split };
    ScreenTask moveTable(TableMove move);
    OrderCartActions* cartActions() const { return m_cartActions; }

    // Prints the storno tickets of the queued cancellations and takes them
    // off the queue. False, with the message shown and the queue kept, when
    // one did not print: whoever leaves the table (back, transfer, split,
    // clearing) stays then.
    QCoro::Task<bool> printPendingCancellations();
    // "Stornieren": asks, prints the storno of everything printed, clears the
    // seat on the server and goes to the table map.
    void showClearCartDialog();
    ScreenTask doStornieren();
    // Another till moved this seat's cart away: told, and back to the map.
    void leaveMovedSeat();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSearchField();
    QWidget* buildCatalogArea();
    QWidget* buildLoadFailure();
    void render();
    // The kiosk's side drawer (the till's menu), made once.
    void makeKioskDrawer();
    // Back and the fling send the cart first (see the top of this file).
    bool sendsOnLeaving() const;
    void renderCatalog();
    void applyWidth();
    void layoutVeils();
    void showNotice(const OrderNotice& notice);
    void onSearchEdited();
    void clearSearch();
    void showBonierProtokoll();
    void openWarehouseScanner();
    ScreenTask showOtherClientsDialog();
    // What the kitchen output needs of this screen, its messages as snack bars.
    OrderOutput output();
    ScreenTask addAndSave(vpos::Product product, order::Addition addition, order::AddWay way);

    QString m_branchId;
    QString m_seatId;
    SeatSession* m_controller;
    TableMovesFlow* m_tableMoves = nullptr;
    bool m_firstFrameDone = false;
    BusyFlag m_leaving;
    BusyFlag m_moving;
    // The lines of the last "Absenden" that ended with an error.
    std::optional<OrderLines> m_failedSend;

    bool m_wide = true;
    bool m_catalogLoaded = false;
    QString m_catalogError;
    std::shared_ptr<const CatalogData> m_catalogData;

    // the fling over the screen
    struct FlingSample {
        qint64 ms;
        double x;
    };
    std::vector<FlingSample> m_flingSamples;
    bool m_tracking = false;

    SeatTitleLabel* m_title = nullptr;
    QLabel* m_units = nullptr;
    MaterialButton* m_menu = nullptr;
    MaterialButton* m_bookingLog = nullptr;
    MaterialButton* m_scanner = nullptr;
    QWidget* m_searchBox = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_wideSearchSlot = nullptr;
    QWidget* m_narrowSearchSlot = nullptr;
    platform::Timer* m_searchDebouncer = nullptr;
    SideDrawer* m_drawer = nullptr;
    QWidget* m_header = nullptr;
    QStackedWidget* m_catalogFaces = nullptr;
    QWidget* m_catalogLoading = nullptr;
    QWidget* m_catalogFailed = nullptr;
    QLabel* m_catalogFailedText = nullptr;
    QWidget* m_categoriesWait = nullptr;
    CatalogPane* m_catalog = nullptr;
    CartPanel* m_cartPanel = nullptr;
    CartActionBar* m_actionBar = nullptr;
    OrderCartActions* m_cartActions = nullptr;
    QWidget* m_bodyArea = nullptr;
    QWidget* m_veil = nullptr;
    QLabel* m_total = nullptr;
    MaterialButton* m_presence = nullptr;
    MaterialButton* m_back = nullptr;
    QWidget* m_loadFailure = nullptr;
};

// The view of a screen that failed to build once an order screen has been
// opened: a red area with "ERROR: " and the failure, logged with its kind.
// The first order screen installs it for the rest of the run.
QWidget* makeOrderBuildErrorView(const std::exception& error);

}  // namespace vpos
