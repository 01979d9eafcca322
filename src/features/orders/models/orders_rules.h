#pragma once
// The rules of the orders screen ("Rechnungen") that need no widget: which
// invoices a filter chip and the search text let through (with the memo that
// spares a rebuild the work), the VAT by rate of one invoice, the status
// badge, the actions an invoice offers, and the screen's money text.
#include "core/models/order.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <vector>

namespace vpos {

// The filter chips, in the order they are shown.
enum class OrderFilter { all, today, paid, canceled };

namespace orders {

using Cents = qint64;

inline constexpr std::array<OrderFilter, 4> kFilters{OrderFilter::all, OrderFilter::today, OrderFilter::paid,
                                                     OrderFilter::canceled};
// "Alle", "Heute", "Bezahlt", "Storniert".
QString filterLabel(OrderFilter filter);
// "all", "today", "paid", "canceled" (object names of the chips).
QString filterKey(OrderFilter filter);

// The invoices of one loaded list that a filter and a search text let
// through, in the list's order. A run with the same list object, filter and
// query returns the rows of the run before without filtering again; a reload
// brings a new list object and so filters anew. What the search compares
// (the lower-cased texts) and each invoice's local day are worked out once
// per list.
class OrderListFilter {
public:
    using List = std::shared_ptr<const std::vector<Order>>;

    // `today`: the local date of the moment the run starts. An empty query
    // lets every row of the filter through; otherwise it is lower-cased (not
    // trimmed) and a row stays when the lower-cased invoice prefix and number
    // written together, table, section or staff name contain it.
    const std::vector<const Order*>& run(const List& orders, OrderFilter filter, const QString& query, const QDate& today);

    // How many runs really filtered (the others returned the memo).
    int filterCount() const { return m_filterCount; }

private:
    struct Searchable {
        std::array<QString, 4> texts;  // invoice, table, section, staff: lower-cased
        QDate day;                     // the local day it was created; invalid when createdAt is no time stamp
    };
    void prepare(const List& orders);

    List m_list;
    OrderFilter m_filter = OrderFilter::today;
    QString m_query;
    bool m_kept = false;
    std::vector<const Order*> m_result;
    std::vector<Searchable> m_searchable;  // of m_list, index by index
    int m_filterCount = 0;
};

// Whether an order passes the filter alone (each chip tests one flag, so an
// invoice both paid and cancelled passes "Bezahlt" and "Storniert").
bool passesFilter(const Order& order, OrderFilter filter, const QDate& createdOn, const QDate& today);

// One row of the VAT by rate: "MwSt 19%" with the VAT the lines of that
// rate contain.
struct TaxRow {
    int rate = 0;        // whole percent
    Cents amount = 0;
    QString label() const;  // "MwSt 19%"
    bool operator==(const TaxRow&) const = default;
};

// The VAT by rate of an invoice's lines, rates ascending. The rate of a line
// is its taxRate as a fraction (0.19) when above 0; else its tax read as the
// VAT amount contained in the line total when it is below that total; else
// as a percentage when above 1, else as a fraction when above 0. The rate is
// rounded to whole percent (halves away from zero) for the row; a line whose
// rate rounds to 0 or less adds nothing. Each line adds the VAT its total
// contains at the unrounded rate, in whole cents.
std::vector<TaxRow> buildTaxBreakdownRows(const Order& order);

// The badge of the cards and the detail.
enum class OrderStatus { canceled, paid, open };
OrderStatus statusOf(const Order& order);
QString statusLabel(OrderStatus status);  // "Storniert", "Bezahlt", "Offen"

// What can be done with an invoice, in the order the action list shows it.
enum class OrderAction { changePayment, cancel, restore, reprint, printA4, shareReceipt };
// A cancelled invoice offers only the last three.
std::vector<OrderAction> offeredActions(const Order& order);
QString actionLabel(OrderAction action);
// "changePayment", "cancel", ... (object names of the buttons).
QString actionKey(OrderAction action);

// Money on this screen: "€" and the amount with two decimals and a decimal
// point: €12.50, €-3.00.
QString money(double euros);
QString money(Cents cents);
// createdAt in local time as "dd.MM.yyyy HH:mm"; the text itself when it is
// no time stamp.
QString createdAtText(const Order& order);

}  // namespace orders
}  // namespace vpos
