#pragma once
// The order screen of one seat. Its state and its dealings with the back end
// live in OrderScreenController; this widget shows them: the header (other
// devices at the seat, units, total, the seat's name, back), the seat's lines,
// the loading veil and the face of a cart that could not be loaded, and the
// controller's messages as snack bars.
#include "features/order/presentation/order_screen_controller.h"
#include "shared/screen/keyed_list_model.h"
#include "shared/screen/screen_task.h"

#include <QString>
#include <QWidget>

class QLabel;
class QListView;
class QStackedWidget;

namespace vpos {

class MaterialButton;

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildLines();
    QWidget* buildLoadFailure();
    void render();
    void showNotice(const OrderNotice& notice);
    ScreenTask showOtherClientsDialog();
    ScreenTask navigateBackToMap();

    QString m_branchId;
    QString m_seatId;
    OrderScreenController* m_controller;
    bool m_firstFrameDone = false;
    BusyFlag m_leaving;

    QLabel* m_title = nullptr;
    QLabel* m_units = nullptr;
    QLabel* m_total = nullptr;
    MaterialButton* m_presence = nullptr;
    MaterialButton* m_back = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_loadFailure = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_empty = nullptr;
    QListView* m_lineList = nullptr;
    KeyedListModel<OrderLineRow>* m_lineModel = nullptr;
};

}  // namespace vpos
