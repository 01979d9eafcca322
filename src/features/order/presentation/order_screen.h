#pragma once
// The order screen of one seat. Its state and its dealings with the back end
// live in OrderScreenController; this widget shows them: the header (menu in
// kiosk mode, booking log, warehouse scanner, units, total, search, other
// devices at the seat, the seat's name, back), the catalogue pane beside the
// cart (800 px and wider) or above the action bar (narrower), the loading
// veil, the face of a cart that could not be loaded, and the controller's
// messages as snack bars.
//
// Leaving: back, Escape and a fast fling to the left send a changed cart to
// the kitchen, otherwise they go back to the table map.
#include "features/order/models/cart_additions.h"
#include "features/order/presentation/order_screen_controller.h"
#include "shared/screen/keyed_list_model.h"
#include "shared/screen/screen_task.h"

#include <memory>

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace vpos {

class CatalogPane;
class SeatTitleLabel;
class MaterialButton;
class SideDrawer;
namespace platform {
class Timer;
}
class TableMovesFlow;

// One shown line: its key (product, time of the last addition, and a count
// for lines that share both) and the line.
struct OrderLineRow {
    QString key;
    OrderScreenCartItem line;
    bool operator==(const OrderLineRow&) const = default;
};

// The rows of the lines, in order, each with a key of its own.
std::vector<OrderLineRow> orderLineRows(const OrderLines& lines);

class OrderScreen : public QWidget {
    Q_OBJECT
public:
    OrderScreen(const QString& branchId, const QString& seatId, QWidget* parent = nullptr);
    ~OrderScreen() override;

    const QString& branchId() const { return m_branchId; }
    const QString& seatId() const { return m_seatId; }
    OrderScreenController& controller() const { return *m_controller; }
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
    // Sends the cart's new lines to the kitchen and leaves.
    ScreenTask sendToKitchen();
    ScreenTask navigateBackToMap();

    // A tap on a product: its dialogs (price, sides), then the line and its
    // deposit, then a save. A long press: the keypad first.
    ScreenTask addToCart(vpos::Product product, int quantity = 1);
    ScreenTask showQuantityDialog(vpos::Product product);
    // Moving the table or a part of it to another table ("Umbuchen", "Splitten").
    TableMovesFlow* tableMoves() const { return m_tableMoves; }

    // Prints the storno tickets of the queued cancellations and takes them
    // off the queue. False, with the message shown and the queue kept, when
    // one did not print: whoever leaves the table (back, transfer, split,
    // clearing) stays then.
    QCoro::Task<bool> printPendingCancellations();
    // "Stornieren": asks, prints the storno of everything printed, clears the
    // seat on the server and goes to the table map.
    void showClearCartDialog();
    ScreenTask doStornieren();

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
    QWidget* buildLines();
    QWidget* buildLoadFailure();
    void render();
    void renderCatalog();
    void applyWidth();
    void layoutVeils();
    void showNotice(const OrderNotice& notice);
    void onSearchEdited();
    void clearSearch();
    void showBonierProtokoll();
    void openWarehouseScanner();
    ScreenTask showOtherClientsDialog();
    std::shared_ptr<OrderTickets> tickets() const;
    QCoro::Task<std::optional<OrderTicketJob>> ticketJob();
    static QCoro::Task<std::optional<OrderTicketJob>> loadTicketJob(QString branchId, QString tableName,
                                                                    std::shared_ptr<const CatalogData> catalog);
    ScreenTask addAndSave(vpos::Product product, order::Addition addition, order::AddWay way);

    QString m_branchId;
    QString m_seatId;
    OrderScreenController* m_controller;
    TableMovesFlow* m_tableMoves = nullptr;
    bool m_firstFrameDone = false;
    BusyFlag m_leaving;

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
    QWidget* m_cartPanel = nullptr;
    QWidget* m_actionBar = nullptr;
    QWidget* m_bodyArea = nullptr;
    QWidget* m_veil = nullptr;
    QLabel* m_total = nullptr;
    MaterialButton* m_presence = nullptr;
    MaterialButton* m_back = nullptr;
    QWidget* m_loadFailure = nullptr;
    QLabel* m_empty = nullptr;
    QListView* m_lineList = nullptr;
    KeyedListModel<OrderLineRow>* m_lineModel = nullptr;
};

}  // namespace vpos
