/*
 * Turns cart lines into kitchen and bar tickets and hands them to the till's devices. Both storno
 * paths first reduce their input to plain cart items whose quantity is the cancelled units, then
 * share printStorno(), which answers with one overall result. New units go through
 * printNewUnits(), which answers with the lines themselves, their printed counts raised per
 * station. The stations print one after the other, and a failed kitchen ticket does not keep the
 * bar's from being tried.
 */
#include "features/order/services/order_tickets.h"

#include "core/platform/platform.h"
#include "core/services/printing/kitchen_ticket_plan.h"
#include "core/utils/log.h"
#include "features/checkout/services/checkout_devices.h"

namespace vpos {

namespace {

constexpr LogCategory lcTickets("OrderScreen");

// One station's ticket; true when it printed (a station without items is not due).
QCoro::Task<bool> printStation(std::shared_ptr<CheckoutDevices> devices, std::vector<ReceiptItem> items, QString title,
                               OrderTicketJob job, std::optional<PrinterInfo> printer)
{
    KitchenTicket ticket{.title = title,
                         .items = std::move(items),
                         .staffName = job.staffName,
                         .tableName = job.tableName,
                         .dateTime = platform::clock().now(),
                         .backendPrinter = std::move(printer)};
    co_return co_await devices->printKitchenTicket(std::move(ticket));
}

}  // namespace

OrderTickets::OrderTickets(std::shared_ptr<CheckoutDevices> devices) : m_devices(std::move(devices)) {}

QCoro::Task<bool> OrderTickets::printStorno(std::vector<CartItem> lines, OrderTicketJob job) const
{
    const KitchenTicketPlan plan = planKitchenTickets(lines, job.catalog.get());
    // Starts as true, so lines that give neither station a ticket count as done.
    bool ok = true;
    std::vector<ReceiptItem> kitchen = plan.itemsFor(KitchenStation::kitchen);
    std::vector<ReceiptItem> bar = plan.itemsFor(KitchenStation::bar);
    if (!kitchen.empty()) {
        const bool printed = co_await printStation(m_devices, std::move(kitchen), QStringLiteral("STORNO KÜCHE"), job,
                                                   job.settings.kitchenPrinter);
        if (!printed)
            lcTickets(QStringLiteral("❌ STORNO KÜCHE nicht gedruckt"));
        // The failure is kept while the bar still gets its ticket. The caller learns that some
        // ticket failed, not which one.
        ok = ok && printed;
    }
    if (!bar.empty()) {
        const bool printed = co_await printStation(m_devices, std::move(bar), QStringLiteral("STORNO THEKE"), job,
                                                   job.settings.barPrinter);
        if (!printed)
            lcTickets(QStringLiteral("❌ STORNO THEKE nicht gedruckt"));
        ok = ok && printed;
    }
    co_return ok;
}

QCoro::Task<bool> OrderTickets::printCancellations(std::vector<PendingCancellation> entries, OrderTicketJob job) const
{
    std::vector<CartItem> lines;
    for (const PendingCancellation& entry : entries) {
        CartItem line = entry.item.toCartItem();
        line.quantity = entry.quantity;
        // Zero printed units make the whole quantity due: an entry of 2 cancelled units becomes a
        // line of 2 with 0 printed, and the plan puts both on the ticket.
        line.printedQuantity = 0;
        lines.push_back(std::move(line));
    }
    co_return co_await printStorno(std::move(lines), std::move(job));
}

QCoro::Task<bool> OrderTickets::printFullCancellation(OrderLines lines, OrderTicketJob job) const
{
    std::vector<CartItem> printed;
    for (const OrderScreenCartItem& line : lines) {
        // Units the stations have not had need no storno.
        if (line.printed() <= 0)
            continue;
        CartItem item = line.toCartItem();
        // Capped by what the line still holds: 3 printed with a quantity of 2 gives a storno of 2.
        item.quantity = std::min(line.printed(), line.quantity);
        item.printedQuantity = 0;
        printed.push_back(std::move(item));
    }
    co_return co_await printStorno(std::move(printed), std::move(job));
}

QCoro::Task<OrderLines> OrderTickets::printNewUnits(OrderLines lines, OrderTicketJob job) const
{
    const std::vector<CartItem> items = cartItemsOf(lines);
    const KitchenTicketPlan plan = planKitchenTickets(items, job.catalog.get());
    // Nothing is due at either station, so the lines go back unchanged.
    if (!plan.hasTicketLines())
        co_return lines;
    const std::shared_ptr<CheckoutDevices> devices = m_devices;
    const bool kitchen = co_await printStation(devices, plan.itemsFor(KitchenStation::kitchen), QStringLiteral("KÜCHE"), job,
                                               job.settings.kitchenPrinter);
    const bool bar = co_await printStation(devices, plan.itemsFor(KitchenStation::bar), QStringLiteral("THEKE"), job,
                                           job.settings.barPrinter);
    // Needs each station's own result: the units of a station that failed keep their old printed
    // count and stay due for a later print.
    const std::vector<CartItem> marked = markPrinted(items, plan, kitchen, bar);
    // Matched by position, so the items must stay in the order of the lines they were made from.
    for (size_t i = 0; i < lines.size() && i < marked.size(); ++i)
        lines[i].printedQuantity = marked[i].printedQuantity;
    co_return lines;
}

}  // namespace vpos
