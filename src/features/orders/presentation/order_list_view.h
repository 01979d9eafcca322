#pragma once
// The orders list: one card per invoice, painted by a delegate into a
// QListView over a KeyedListModel, so that thousands of invoices scroll
// without a widget each. A finger drags the list; a tap selects the card
// under it; pulling the list down at its top asks for a reload.
#include "core/models/order.h"
#include "features/orders/models/orders_rules.h"
#include "shared/screen/keyed_list_model.h"

#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace vpos {

// One row: an invoice of the loaded list (which the screen keeps alive while
// the row is shown).
struct OrderRow {
    const Order* order = nullptr;
    bool operator==(const OrderRow& other) const { return order == other.order || *order == *other.order; }
};

using OrderListModel = KeyedListModel<OrderRow>;

// Paints a card: invoice number and status badge; table and staff member;
// time and total. The card of the selected invoice is highlighted.
class OrderCardDelegate : public QStyledItemDelegate {
public:
    static constexpr int kCardHeight = 104;
    static constexpr int kGap = 10;       // between two cards
    static constexpr int kMargin = 16;    // left and right of the cards

    OrderCardDelegate(const OrderListModel* model, std::function<QString()> selectedId, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const OrderListModel* m_model;
    std::function<QString()> m_selectedId;
};

// The status badge of the cards and the detail: a rounded label in the
// status's colour.
void paintStatusBadge(QPainter& painter, const QRect& rect, orders::OrderStatus status);
QSize statusBadgeSize(orders::OrderStatus status);

class OrderListView : public QListView {
    Q_OBJECT
public:
    // A pull of this many pixels down at the top of the list reloads it.
    static constexpr int kPullToReload = 72;

    explicit OrderListView(QWidget* parent = nullptr);

    // Where the card of `row` is (tests tap it).
    QRect cardRect(int row) const;

Q_SIGNALS:
    void cardTapped(int row);
    void pulled();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint> m_pressAt;
    int m_scrollAtPress = 0;
    bool m_dragging = false;
};

// Turns a press on `target` and a release at least kPullToReload pixels
// lower into pulled(): the empty face of the list reloads the same way.
class PullWatcher : public QObject {
    Q_OBJECT
public:
    explicit PullWatcher(QWidget* target);

Q_SIGNALS:
    void pulled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<int> m_pressY;
};

}  // namespace vpos
