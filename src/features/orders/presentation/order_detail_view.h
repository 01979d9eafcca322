#pragma once
// The detail of one invoice on the orders screen: its head, where and by
// whom it was served, how it was paid, its lines, its sums with the VAT by
// rate, and the actions it offers. Two forms: wide (a products card and a
// summary card side by side, the actions in the summary card) and narrow
// (one column of cards and a button that opens the actions as a sheet).
// Built once per form; setOrder() hands it another invoice.
#include "core/models/order.h"
#include "features/orders/models/orders_rules.h"

#include <QWidget>

#include <map>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace vpos {

class MaterialButton;

// Label and value rows (the information and the sums), painted.
class DetailRowsView : public QWidget {
    Q_OBJECT
public:
    struct Row {
        enum class Divider { none, thin, thick };
        QString label;
        QString value;
        bool bold = false;
        Divider before = Divider::none;
        bool operator==(const Row&) const = default;
    };

    explicit DetailRowsView(QWidget* parent = nullptr);
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return m_rows; }
    QString value(const QString& label) const;  // "" when no row has that label

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<Row> m_rows;
};

// The lines of an invoice: the quantity as a badge ("2×"), the product name,
// the notes in italics under it, the line total at the end; painted.
class OrderLinesView : public QWidget {
    Q_OBJECT
public:
    explicit OrderLinesView(QWidget* parent = nullptr);
    void setItems(std::vector<OrderItem> items);
    const std::vector<OrderItem>& items() const { return m_items; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<OrderItem> m_items;
};

// The status badge as a widget.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit StatusBadge(QWidget* parent = nullptr);
    void setStatus(orders::OrderStatus status);
    orders::OrderStatus status() const { return m_status; }
    QString text() const { return orders::statusLabel(m_status); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    orders::OrderStatus m_status = orders::OrderStatus::paid;
};

// The information rows of an invoice: "Tisch", "Mitarbeiter", "Zahlungsmethode".
std::vector<DetailRowsView::Row> informationRows(const Order& order);
// The sums: "Zwischensumme", the VAT by rate, "MwSt gesamt", "Trinkgeld" (only
// above 0), then "Gesamt" in bold below a divider.
std::vector<DetailRowsView::Row> sumRows(const Order& order, DetailRowsView::Row::Divider beforeTotal);

class OrderDetailView : public QWidget {
    Q_OBJECT
public:
    enum class Form { wide, narrow };

    explicit OrderDetailView(Form form, QWidget* parent = nullptr);
    Form form() const { return m_form; }

    void setOrder(const Order& order);
    const Order& order() const { return m_order; }

    // The wide form's action buttons; the narrow form has none (its sheet
    // makes its own when it opens).
    MaterialButton* actionButton(orders::OrderAction action) const;

    DetailRowsView* informationView() const { return m_information; }
    DetailRowsView* sumsView() const { return m_sums; }
    OrderLinesView* linesView() const { return m_lines; }

    // An action button as both forms show it: full width, outlined, the
    // cancel in red.
    static MaterialButton* makeActionButton(orders::OrderAction action);

Q_SIGNALS:
    // The products card's arrow (wide form).
    void backRequested();
    void actionRequested(vpos::orders::OrderAction action);
    // The "Aktionen" button (narrow form).
    void actionsRequested();

private:
    QWidget* buildHeader();
    QWidget* buildWide();
    QWidget* buildNarrow();
    QWidget* buildProductsCard();
    QWidget* buildSummaryCard();

    Form m_form;
    Order m_order;
    QLabel* m_number = nullptr;
    QLabel* m_time = nullptr;
    StatusBadge* m_badge = nullptr;
    DetailRowsView* m_information = nullptr;
    DetailRowsView* m_sums = nullptr;
    OrderLinesView* m_lines = nullptr;
    QStackedWidget* m_linesFaces = nullptr;  // the lines, or "Keine Produkte"
    QWidget* m_noLines = nullptr;
    std::map<orders::OrderAction, MaterialButton*> m_actions;
};

}  // namespace vpos
