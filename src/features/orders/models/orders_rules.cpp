/*
 * Decides what the orders screen shows of its invoices: which pass the filter and search, their
 * status, the actions offered, the VAT per rate and the texts. OrderListFilter first prepares
 * lower-case search texts and a local day for each order, then run() matches against these and
 * keeps its result for a repeated call. The remaining functions keep no state and work from their
 * arguments alone.
 */
#include "features/orders/models/orders_rules.h"

#include "core/models/date_time.h"
#include "features/map/presentation/amount_text.h"

#include <cmath>
#include <map>

namespace vpos::orders {

QString filterLabel(OrderFilter filter)
{
    switch (filter) {
    case OrderFilter::all:
        return QStringLiteral("Alle");
    case OrderFilter::today:
        return QStringLiteral("Heute");
    case OrderFilter::paid:
        return QStringLiteral("Bezahlt");
    case OrderFilter::canceled:
        return QStringLiteral("Storniert");
    }
    return {};
}

QString filterKey(OrderFilter filter)
{
    switch (filter) {
    case OrderFilter::all:
        return QStringLiteral("all");
    case OrderFilter::today:
        return QStringLiteral("today");
    case OrderFilter::paid:
        return QStringLiteral("paid");
    case OrderFilter::canceled:
        return QStringLiteral("canceled");
    }
    return {};
}

// Both days come from the caller, so the order's timestamp is not parsed again for each filter
// run.
bool passesFilter(const Order& order, OrderFilter filter, const QDate& createdOn, const QDate& today)
{
    switch (filter) {
    case OrderFilter::all:
        return true;
    case OrderFilter::today:
        // Two null dates compare equal, so without the validity check an order with an unreadable
        // date could match a null today.
        return createdOn.isValid() && createdOn == today;
    case OrderFilter::paid:
        return order.isPaid;
    case OrderFilter::canceled:
        return order.isCanceled;
    }
    return false;
}

// Builds one entry per order at the same index, which run() relies on when it reads both lists
// side by side.
void OrderListFilter::prepare(const List& orders)
{
    m_searchable.clear();
    if (!orders)
        return;
    m_searchable.reserve(orders->size());
    for (const Order& order : *orders) {
        // Prefix and number are joined into one text, so a query running across both, such as
        // "re-10" for "RE-" and "1001", still matches.
        Searchable s{{(order.invoicePrefix + order.invoiceNumber).toLower(), order.seatName.toLower(),
                      order.sectionName.toLower(), order.staffName.toLower()},
                     {}};
        // An unreadable timestamp leaves the day null; the order then fails the today filter but
        // can still be found under the others.
        if (const std::optional<QDateTime> at = parseIsoDateTime(order.createdAt))
            s.day = at->toLocalTime().date();
        m_searchable.push_back(std::move(s));
    }
}

// Returns pointers into the given list, so they are valid only while its orders live, and the
// returned vector is refilled by the next call that filters again.
const std::vector<const Order*>& OrderListFilter::run(const List& orders, OrderFilter filter, const QString& query,
                                                      const QDate& today)
{
    if (m_kept && orders == m_list && filter == m_filter && query == m_query)
        return m_result;
    // Must come before m_list is overwritten, as the comparison is with the previous list. A new
    // query or filter on the same list reuses the prepared texts.
    if (orders != m_list)
        prepare(orders);
    m_list = orders;
    m_filter = filter;
    m_query = query;
    m_result.clear();
    // Counts actual filter passes; calls answered from the kept result do not get here.
    ++m_filterCount;
    if (orders) {
        const QString needle = query.toLower();
        for (size_t i = 0; i < orders->size(); ++i) {
            const Order& order = (*orders)[i];
            const Searchable& s = m_searchable[i];
            if (!passesFilter(order, filter, s.day, today))
                continue;
            if (!needle.isEmpty()) {
                bool found = false;
                for (const QString& text : s.texts)
                    found = found || text.contains(needle);
                if (!found)
                    continue;
            }
            m_result.push_back(&order);
        }
    }
    m_kept = true;
    return m_result;
}

QString TaxRow::label() const
{
    return QStringLiteral("MwSt ") + QString::number(rate) + QLatin1Char('%');
}

namespace {

// The rate of a line in percent, as the back end's two fields allow.
double lineRate(const OrderItem& item)
{
    // Accepts a fraction or a percentage: 0.19 and 19 both give 19.
    if (item.taxRate > 0)
        return item.taxRate > 1 ? item.taxRate : item.taxRate * 100;  // a rate above 1 is a percentage already
    const double t = item.tax;
    // With a total of 11.90 and a tax of 1.90 the net is 10.00, which gives 19 percent. A tax not
    // below the total cannot be an amount contained in it and is read as a rate further down.
    if (t > 0 && item.total > t)
        return t / (item.total - t) * 100;  // the VAT contained in the line total
    if (t > 1)
        return t;
    if (t > 0)
        return t * 100;
    return 0;
}

}  // namespace

// Sums the contained VAT per whole-number rate; the map yields the rows in ascending order of
// rate.
std::vector<TaxRow> buildTaxBreakdownRows(const Order& order)
{
    std::map<int, Cents> byRate;
    for (const OrderItem& item : order.items) {
        const double rate = lineRate(item);
        const long long key = std::llround(rate);
        // Lines whose rate rounds to zero, for example 0.4 percent, get no row.
        if (!std::isfinite(rate) || key <= 0)
            continue;
        // The total includes VAT, and the unrounded rate is used: 11.90 at 19 percent gives 11.90
        // - 10.00 = 1.90. Each line is rounded to cents, here 190, before it is added.
        const double vat = item.total - item.total / (1 + rate / 100);
        byRate[int(key)] += std::llround(vat * 100);
    }
    std::vector<TaxRow> rows;
    for (const auto& [rate, amount] : byRate)
        rows.push_back({rate, amount});
    return rows;
}

OrderStatus statusOf(const Order& order)
{
    // Cancellation is tested first, so an order both paid and canceled shows as canceled.
    if (order.isCanceled)
        return OrderStatus::canceled;
    return order.isPaid ? OrderStatus::paid : OrderStatus::open;
}

QString statusLabel(OrderStatus status)
{
    switch (status) {
    case OrderStatus::canceled:
        return QStringLiteral("Storniert");
    case OrderStatus::paid:
        return QStringLiteral("Bezahlt");
    case OrderStatus::open:
        return QStringLiteral("Offen");
    }
    return {};
}

// A canceled order keeps only the printing and sharing actions.
std::vector<OrderAction> offeredActions(const Order& order)
{
    if (order.isCanceled)
        return {OrderAction::reprint, OrderAction::printA4, OrderAction::shareReceipt};
    return {OrderAction::changePayment, OrderAction::cancel,  OrderAction::restore,
            OrderAction::reprint,       OrderAction::printA4, OrderAction::shareReceipt};
}

QString actionLabel(OrderAction action)
{
    switch (action) {
    case OrderAction::changePayment:
        return QStringLiteral("Zahlungsart ändern");
    case OrderAction::cancel:
        return QStringLiteral("Rechnung stornieren");
    case OrderAction::restore:
        return QStringLiteral("Rechnung wiederherstellen");
    case OrderAction::reprint:
        return QStringLiteral("Bon drucken");
    case OrderAction::printA4:
        return QStringLiteral("A4 Rechnung drucken");
    case OrderAction::shareReceipt:
        return QStringLiteral("Digitale Rechnung teilen");
    }
    return {};
}

QString actionKey(OrderAction action)
{
    switch (action) {
    case OrderAction::changePayment:
        return QStringLiteral("changePayment");
    case OrderAction::cancel:
        return QStringLiteral("cancel");
    case OrderAction::restore:
        return QStringLiteral("restore");
    case OrderAction::reprint:
        return QStringLiteral("reprint");
    case OrderAction::printA4:
        return QStringLiteral("printA4");
    case OrderAction::shareReceipt:
        return QStringLiteral("shareReceipt");
    }
    return {};
}

QString money(double euros)
{
    return QStringLiteral("€") + formatPointAmount(euros);
}

QString money(Cents cents)
{
    // Dividing by 100.0 keeps the cents: 390 becomes 3.9, where an integer division would give 3.
    return money(double(cents) / 100.0);
}

QString createdAtText(const Order& order)
{
    const std::optional<QDateTime> at = parseIsoDateTime(order.createdAt);
    // A timestamp that cannot be parsed is shown as received instead of leaving the text empty.
    return at ? at->toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : order.createdAt;
}

}  // namespace vpos::orders
