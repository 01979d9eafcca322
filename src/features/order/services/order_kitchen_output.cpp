#include "features/order/services/order_kitchen_output.h"

#include "core/auth/auth_provider.h"
#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/platform/platform.h"
#include "core/utils/async.h"
#include "core/providers/app_runs_provider.h"
#include "core/providers/cart_provider.h"
#include "core/providers/catalog_provider.h"
#include "core/providers/device_settings_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/routes.h"
#include "core/services/kitchen_ticket_printer.h"
#include "core/services/pos_settings_service.h"
#include "core/services/printer_service.h"
#include "core/services/printing/printer_model.h"
#include "core/state/provider.h"
#include "core/utils/log.h"
#include "features/order/models/cart_panel_rules.h"
#include "features/order/models/seat_kind.h"

#include <QHash>

namespace vpos {

namespace {

constexpr LogCategory lcOrder("OrderScreen");
constexpr LogCategory lcClear("ClearCart");

const QString kKitchenTitle = QStringLiteral("KÜCHE");
const QString kBarTitle = QStringLiteral("THEKE");
const QString kStornoKitchenTitle = QStringLiteral("*** STORNO KÜCHE ***");
const QString kStornoBarTitle = QStringLiteral("*** STORNO THEKE ***");
const QString kFallbackStaff = QStringLiteral("POS User");
// A write of the lines as they are.
const LineChange kUnchanged = [](const OrderLines& lines) { return lines; };
const QString kSaveFailedText = QStringLiteral("Speichern fehlgeschlagen — bitte erneut versuchen.");
const QString kStornoFailedText =
    QStringLiteral("Stornobon konnte nicht gedruckt werden — bitte Drucker prüfen und erneut versuchen.");

// How often a seat is cleared after a booked special order before the user
// is asked to try again.
constexpr int kClearSeatAttempts = 3;

// What a special booking still has to book of these lines when `booked` went
// through before: lines added since, and units raised since, each once. A
// line counts as booked by product, name and price; units taken away after
// the booking stay booked.
OrderLines unbookedLines(const OrderLines& lines, const OrderLines& booked)
{
    const auto sameGoods = [](const OrderScreenCartItem& a, const OrderScreenCartItem& b) {
        return a.productId == b.productId && a.name == b.name && a.price == b.price;
    };
    OrderLines left = booked;  // booked units not yet matched to a line
    OrderLines result;
    for (const OrderScreenCartItem& line : lines) {
        int open = line.quantity;
        for (OrderScreenCartItem& b : left) {
            if (open <= 0)
                break;
            if (!sameGoods(line, b) || b.quantity <= 0)
                continue;
            const int taken = std::min(open, b.quantity);
            b.quantity -= taken;
            open -= taken;
        }
        if (open > 0)
            result.push_back(line.copyWith(open));
    }
    return result;
}

QString joined(const QString& first, const QString& last)
{
    return first + QLatin1Char(' ') + last;
}

std::optional<AuthState> authOf(state::ProviderContainer& container)
{
    const state::AsyncValue<AuthState> auth = container.read(authStateProvider);
    if (auth.isLoading() || auth.hasError() || !auth.hasValue())
        return std::nullopt;
    return auth.value();
}

QCoro::Task<std::optional<StaffMember>> staffOf(QPointer<state::ProviderContainer> container)
{
    if (!container)
        co_return std::nullopt;
    try {
        co_return co_await container->future(currentStaffProvider);
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("Could not read the staff member: ") + errorText(e));
        co_return std::nullopt;
    }
}

// The strict read of the branch's settings: a failure is no monitor mode.
QCoro::Task<POSSettings> fetchSettings(QPointer<state::ProviderContainer> container, QString branchId)
{
    if (!container)
        throw OrderCartException(QStringLiteral("Die Kasse wurde geschlossen."));
    const std::shared_ptr<POSSettingsService> service = container->read(posSettingsServiceProvider);
    co_return co_await service->fetchSettings(branchId);
}

QCoro::Task<std::shared_ptr<const CatalogData>> catalogOf(QPointer<state::ProviderContainer> container)
{
    if (!container)
        throw OrderCartException(QStringLiteral("Die Kasse wurde geschlossen."));
    co_return co_await container->futureShared(catalogDataProvider);
}

// One ticket on the device's printer choice (a local printer that takes
// kitchen and bar tickets, else the network printer of the station). A
// station without a printer address prints nothing and does not fail.
QCoro::Task<bool> printViaSelectedPrinter(QPointer<state::ProviderContainer> container, std::optional<PrinterInfo> printer,
                                          std::vector<ReceiptItem> items, QString staffName, QString tableName,
                                          QString title, bool showTableName)
{
    if (!printer || printer->ipAddress.trimmed().isEmpty())
        co_return true;
    if (!container)
        co_return false;
    KitchenTicket ticket{.title = std::move(title),
                         .items = std::move(items),
                         .staffName = std::move(staffName),
                         .tableName = std::move(tableName),
                         .dateTime = platform::clock().now(),
                         .backendPrinter = std::move(printer),
                         .showTableName = showTableName};
    co_return co_await printKitchenTicket(*container, std::move(ticket), lcOrder.component());
}

// A storno ticket straight to a branch printer, without the device's choice.
QCoro::Task<bool> printOnBranchPrinter(PrinterInfo printer, std::vector<ReceiptItem> items, QString staffName,
                                       QString tableName, QString title)
{
    const PrinterService service(printer.ipAddress.trimmed(), printer.port, printerModelFromText(printer.model));
    // Named: an aggregate built in the awaited call would be destroyed twice
    // by GCC 12's coroutines.
    const KitchenTicketOptions options{.showTableName = true};
    const bool printed = co_await service.printKitchenReceipt(std::move(items), std::move(staffName),
                                                              std::move(tableName), platform::clock().now(), title, options);
    if (!printed)
        lcOrder(QStringLiteral("⚠️ Storno-Bon nicht gedruckt: ") + title);
    co_return printed;
}

std::vector<CartItem> cartLinesOf(const OrderLines& lines)
{
    std::vector<CartItem> items;
    items.reserve(lines.size());
    for (const OrderScreenCartItem& line : lines)
        items.push_back(line.toCartItem());
    return items;
}

// "Fehler beim Senden: " and the German text of the failure.
QString sendFailureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CartConflictException& conflict) {
        return QStringLiteral("Fehler beim Senden: ") + conflict.message();
    } catch (const OrderCartException& refused) {
        return QStringLiteral("Fehler beim Senden: ") + refused.message();
    } catch (...) {
    }
    return QStringLiteral("Fehler beim Senden: ") + ErrorHandler::userMessage(error);
}

}  // namespace

// --- the output context --------------------------------------------------------

OrderOutput OrderOutput::of(SeatSession& controller, state::ProviderContainer& container)
{
    OrderOutput out;
    out.controller = &controller;
    out.container = &container;
    out.branchId = controller.branchId();
    out.seatId = controller.seatId();
    out.seat = controller.seat();
    out.kioskMode = controller.isKioskMode();
    return out;
}

QString OrderOutput::tableName() const
{
    if (seat && !seat->name.isEmpty())
        return seat->name;
    return QStringLiteral("Tisch ") + seatId;
}

void OrderOutput::tell(QString text, OrderNoticeKind kind, int milliseconds) const
{
    const OrderNotice notice{std::move(text), kind, std::chrono::milliseconds(milliseconds)};
    if (controller)
        controller->tell(notice);
    else if (container)
        container->read(appRunsProvider)->post(windowNotice(notice));
}

KitchenHandOver KitchenHandOver::toMonitor(const OrderLines& lines, const CatalogData* catalog)
{
    KitchenHandOver handOver;
    handOver.planned = cartLinesOf(lines);
    handOver.plan = planKitchenTickets(handOver.planned, catalog);
    handOver.kitchenDone = true;
    handOver.barDone = true;
    return handOver;
}

OrderLines newParts(const OrderLines& lines)
{
    OrderLines parts;
    for (const OrderScreenCartItem& line : lines) {
        const int units = unprintedUnits(line.quantity, line.printedQuantity);
        if (units > 0)
            parts.push_back(line.copyWith(units, 0));
    }
    return parts;
}

// --- kitchen and bar tickets ---------------------------------------------------

QCoro::Task<KitchenHandOver> printKitchenReceipts(OrderOutput out, POSSettings settings, QString staffName,
                                                  OrderLines lines)
{
    KitchenHandOver handOver;
    handOver.planned = cartLinesOf(lines);
    if (!settings.kitchenPrinter && !settings.barPrinter) {
        // Nothing to print on: every unit counts as handed over, as in the
        // monitor mode, so that no unit stays new for ever.
        lcOrder(QStringLiteral("Kein Küchen-/Thekendrucker konfiguriert"));
        co_return KitchenHandOver::toMonitor(lines, nullptr);
    }
    try {
        const std::shared_ptr<const CatalogData> catalog = co_await catalogOf(out.container);
        handOver.plan = planKitchenTickets(handOver.planned, catalog.get());
        const QString table = out.tableName();
        const bool showTable = !out.kioskMode;

        std::vector<ReceiptItem> kitchenItems = handOver.plan.itemsFor(KitchenStation::kitchen);
        std::vector<ReceiptItem> barItems = handOver.plan.itemsFor(KitchenStation::bar);
        // A list whose station has no printer is dropped: nothing to wait for.
        const bool kitchenJob = !kitchenItems.empty() && settings.kitchenPrinter;
        const bool barJob = !barItems.empty() && settings.barPrinter;
        std::optional<QCoro::Task<bool>> kitchen;
        std::optional<QCoro::Task<bool>> bar;
        if (kitchenJob)
            kitchen.emplace(printViaSelectedPrinter(out.container, settings.kitchenPrinter, std::move(kitchenItems),
                                                    staffName, table, kKitchenTitle, showTable));
        if (barJob)
            bar.emplace(printViaSelectedPrinter(out.container, settings.barPrinter, std::move(barItems), staffName,
                                                table, kBarTitle, showTable));
        // A station without a printer hands its units over as they are; a
        // station whose printer did not take the ticket keeps them new.
        handOver.kitchenDone = kitchen ? co_await std::move(*kitchen) : true;
        handOver.barDone = bar ? co_await std::move(*bar) : true;
        handOver.ok = handOver.kitchenDone && handOver.barDone;
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("❌ Fehler beim Drucken der Küchenbons: ") + errorText(e));
        handOver.ok = false;
        handOver.kitchenDone = false;
        handOver.barDone = false;
    }
    co_return handOver;
}

LineChange handedOverChange(KitchenHandOver handOver)
{
    return [handOver = std::move(handOver)](const OrderLines& current) {
        if (!handOver.kitchenDone && !handOver.barDone)
            return current;
        const std::vector<int> printed = printedAfterHandOver(handOver.planned, handOver.plan, handOver.kitchenDone,
                                                              handOver.barDone, cartLinesOf(current));
        OrderLines marked = current;
        for (std::size_t i = 0; i < marked.size(); ++i) {
            if (printed[i] != marked[i].printed())
                marked[i].printedQuantity = printed[i];
        }
        return marked;
    };
}

LineChange givenBackChange(KitchenHandOver handOver)
{
    // The units each product (with its sides) gets back, taken from the
    // printed units of its lines, the last lines first.
    QHash<QString, int> back;
    if (!handOver.kitchenDone && !handOver.barDone) {
        for (const CartItem& planned : handOver.planned)
            back[handOverKey(planned)] += std::max(planned.quantity, 0);
    } else {
        for (const PlannedTicketLine& line : handOver.plan.lines)
            if (line.lineIndex < handOver.planned.size() &&
                !plannedLineHandedOver(line, handOver.kitchenDone, handOver.barDone))
                back[handOverKey(handOver.planned[line.lineIndex])] += line.units;
    }
    return [back = std::move(back)](const OrderLines& current) {
        QHash<QString, int> left = back;  // the change may be made again on a fresh cart
        OrderLines lines = current;
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            int& units = left[handOverKey(line->toCartItem())];
            const int taken = std::min(units, line->printed());
            if (taken <= 0)
                continue;
            units -= taken;
            line->printedQuantity = line->printed() - taken;
        }
        return lines;
    };
}

QCoro::Task<NewUnitsHandOver> handOverNewUnitsInTurn(OrderOutput out, POSSettings settings, QString staffName,
                                                     std::optional<QString> status, bool withStorno,
                                                     std::optional<OrderLines> due)
{
    NewUnitsHandOver result;
    if (!out.controller)
        co_return result;
    // The units each product (with its sides) may claim: those new when the
    // piece of work began; without a limit every new unit.
    std::optional<QHash<QString, int>> limit;
    if (due) {
        limit.emplace();
        for (const OrderScreenCartItem& part : *due)
            (*limit)[handOverKey(part.toCartItem())] += unprintedUnits(part.quantity, part.printedQuantity);
    }
    // The claim: the new units counted as printed in the write that sets the
    // status. Made again on the server's cart when refused, so that only what
    // is still unclaimed there is claimed (and printed) here.
    auto claimed = std::make_shared<OrderLines>();
    const LineChange claim = [claimed, limit](const OrderLines& lines) {
        std::optional<QHash<QString, int>> left = limit;  // the change may be made again on a fresh cart
        claimed->clear();
        OrderLines all = lines;
        for (OrderScreenCartItem& line : all) {
            int units = unprintedUnits(line.quantity, line.printedQuantity);
            if (left) {
                int& allowed = (*left)[handOverKey(line.toCartItem())];
                units = std::min(units, allowed);
                allowed -= std::max(units, 0);
            }
            if (units <= 0)
                continue;
            claimed->push_back(line.copyWith(units, 0));
            line.printedQuantity = line.printed() + units;
        }
        return all;
    };
    const bool firstWrite = co_await out.controller->writeInTurn(claim, status, /*reapply*/ true);
    result.cartReplaced = !firstWrite;
    result.anything = !claimed->empty();
    if (withStorno)
        result.stornoPrinted = co_await printPendingCancellationsInTurn(out);
    if (!result.anything)
        co_return result;

    if (settings.isMonitorOnly()) {
        lcOrder(QStringLiteral("✅ Items als gedruckt markiert"));
        co_return result;  // the monitor shows the claimed units
    }
    KitchenHandOver handOver = co_await printKitchenReceipts(out, settings, staffName, *claimed);
    result.printed = handOver.ok;
    bool allHandedOver = handOver.kitchenDone || handOver.barDone;
    for (const PlannedTicketLine& line : handOver.plan.lines)
        allHandedOver = allHandedOver && plannedLineHandedOver(line, handOver.kitchenDone, handOver.barDone);
    if (allHandedOver) {
        lcOrder(QStringLiteral("✅ Items als gedruckt markiert"));
        co_return result;
    }
    // What did not print is new again: the next send, leaving or the
    // checkout prints it.
    if (!out.controller)
        co_return result;
    try {
        const std::optional<QString> ordinary;
        const LineChange giveBack = givenBackChange(std::move(handOver));
        co_await out.controller->writeInTurn(giveBack, ordinary, /*reapply*/ true);
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("❌ Nicht gedruckte Artikel konnten nicht zurückgegeben werden: ") + errorText(e));
    }
    co_return result;
}

// --- storno tickets ------------------------------------------------------------

QCoro::Task<std::optional<std::vector<bool>>> printCombinedCancellationReceipt(OrderOutput out, OrderLines lines)
{
    if (lines.empty())
        co_return std::vector<bool>{};
    try {
        const POSSettings settings = co_await fetchSettings(out.container, out.branchId);
        const std::shared_ptr<const CatalogData> catalog = co_await catalogOf(out.container);
        const std::optional<StaffMember> staff = co_await staffOf(out.container);
        const QString staffName = staff ? staff->fullName() : kFallbackStaff;
        const KitchenTicketPlan plan = planCancellationTickets(cartLinesOf(lines), catalog.get());
        const QString table = out.tableName();
        // A station whose ticket is not due or has no printer is done: nothing can print it.
        bool kitchenDone = true;
        bool barDone = true;
        try {
            std::vector<ReceiptItem> kitchen = plan.itemsFor(KitchenStation::kitchen);
            if (!kitchen.empty() && settings.kitchenPrinter)
                kitchenDone = co_await printOnBranchPrinter(*settings.kitchenPrinter, std::move(kitchen), staffName, table,
                                                            kStornoKitchenTitle);
            std::vector<ReceiptItem> bar = plan.itemsFor(KitchenStation::bar);
            if (!bar.empty() && settings.barPrinter)
                barDone = co_await printOnBranchPrinter(*settings.barPrinter, std::move(bar), staffName, table, kStornoBarTitle);
        } catch (const std::exception& e) {
            lcOrder(QStringLiteral("❌ Fehler beim Storno-Druck: ") + errorText(e));
            kitchenDone = false;
            barDone = false;
        }
        std::vector<bool> done(lines.size(), true);
        for (const PlannedTicketLine& planned : plan.lines)
            if (planned.station && planned.lineIndex < done.size())
                done[planned.lineIndex] = *planned.station == KitchenStation::kitchen ? kitchenDone : barDone;
        co_return done;
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("❌ Storno-Bons nicht gedruckt (Einstellungen/Katalog): ") + errorText(e));
        co_return std::nullopt;
    }
}

QCoro::Task<bool> printPendingCancellations(OrderOutput out)
{
    std::function<QCoro::Task<bool>()> work = [out]() { return printPendingCancellationsInTurn(out); };
    co_return co_await inSessionQueue(out.controller, std::move(work), false);
}

QCoro::Task<bool> printPendingCancellationsInTurn(OrderOutput out)
{
    if (!out.controller || out.controller->pendingCancellations().empty())
        co_return true;
    const std::vector<PendingCancellation> taken = out.controller->pendingCancellations();
    OrderLines lines;
    for (const PendingCancellation& entry : taken)
        lines.push_back(entry.item.copyWith(entry.quantity));
    const std::optional<std::vector<bool>> done = co_await printCombinedCancellationReceipt(out, std::move(lines));
    // An entry leaves the queue once its station took the ticket; the others
    // wait for the next print instead of vanishing unprinted.
    std::vector<PendingCancellation> printed;
    for (std::size_t i = 0; done && i < taken.size(); ++i)
        if (i < done->size() && (*done)[i])
            printed.push_back(taken[i]);
    if (out.controller)
        out.controller->removePendingCancellations(printed);
    const bool all = printed.size() == taken.size();
    if (!all)
        out.tell(kStornoFailedText, OrderNoticeKind::error, 4000);
    co_return all;
}

QCoro::Task<bool> printFullCancellationReceipt(OrderOutput out, OrderLines lines)
{
    try {
        OrderLines printedUnits;
        for (const OrderScreenCartItem& line : lines) {
            if (line.printed() >= 1)
                printedUnits.push_back(line.copyWith(std::min(line.printed(), line.quantity)));
        }
        if (printedUnits.empty())
            co_return true;
        const POSSettings settings = co_await fetchSettings(out.container, out.branchId);
        const std::shared_ptr<const CatalogData> catalog = co_await catalogOf(out.container);
        const std::optional<StaffMember> staff = co_await staffOf(out.container);
        const QString staffName = staff ? staff->fullName() : kFallbackStaff;
        const KitchenTicketPlan plan = planCancellationTickets(cartLinesOf(printedUnits), catalog.get());
        const QString table = out.tableName();
        const bool showTable = !out.kioskMode;
        const std::optional<PrinterInfo> kitchenPrinter = settings.kitchenPrinter ? settings.kitchenPrinter : settings.barPrinter;
        const std::optional<PrinterInfo> barPrinter = settings.barPrinter ? settings.barPrinter : settings.kitchenPrinter;
        bool printed = true;
        std::vector<ReceiptItem> kitchen = plan.itemsFor(KitchenStation::kitchen);
        if (!kitchen.empty())
            printed = co_await printViaSelectedPrinter(out.container, kitchenPrinter, std::move(kitchen), staffName, table,
                                                       kStornoKitchenTitle, showTable);
        std::vector<ReceiptItem> bar = plan.itemsFor(KitchenStation::bar);
        if (!bar.empty()) {
            const bool barPrinted = co_await printViaSelectedPrinter(out.container, barPrinter, std::move(bar), staffName,
                                                                     table, kStornoBarTitle, showTable);
            printed = printed && barPrinted;
        }
        if (!printed) {
            lcOrder(QStringLiteral("❌ Storno-Bon nicht gedruckt"));
            out.tell(kStornoFailedText, OrderNoticeKind::error, 4000);
        }
        co_return printed;
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("❌ Fehler beim Storno-Druck: ") + errorText(e));
        out.tell(kStornoFailedText, OrderNoticeKind::error, 4000);
        co_return false;
    }
}

QCoro::Task<bool> clearTable(OrderOutput out)
{
    std::function<QCoro::Task<bool>()> work = [out]() -> QCoro::Task<bool> {
        if (!out.controller || !out.container)
            co_return false;
        const OrderLines lines = out.controller->cartItems();
        const bool anyPrinted =
            std::any_of(lines.begin(), lines.end(), [](const OrderScreenCartItem& l) { return l.printed() > 0; });
        if (anyPrinted || !out.controller->pendingCancellations().empty()) {
            // Units taken away earlier first, then everything printed of what is left.
            if (!co_await printPendingCancellationsInTurn(out))
                co_return false;
            if (!co_await printFullCancellationReceipt(out, lines))
                co_return false;  // with its message
        }
        if (!out.controller || !out.container)
            co_return false;
        // The lines go at once: a write queued behind this one then finds an
        // empty cart instead of bringing its lines back.
        out.controller->adoptClearedSeat();
        try {
            const std::shared_ptr<CartService> carts = out.container->read(cartServiceProvider);
            co_await carts->clearSeat(out.seatId);
            lcClear(QStringLiteral("Seat cleared. Navigating to map."));
            if (out.container)
                out.container->invalidate(mapDataProvider(out.branchId));
        } catch (const std::exception& e) {
            lcClear(QStringLiteral("ERROR: ") + errorText(e));
            // The seat keeps its lines on the server: the waiter must know
            // that the table is not empty, whatever the storno tickets said.
            if (out.controller)
                spawn(out.controller->loadExistingCart(), "OrderScreen");
            out.tell(QStringLiteral("Tisch konnte nicht geleert werden: ") + ErrorHandler::userMessage(std::current_exception()),
                     OrderNoticeKind::error, 4000);
        }
        co_return true;
    };
    co_return co_await inSessionQueue(out.controller, std::move(work), false);
}

// --- leaving the table -----------------------------------------------------------

namespace {

// The branch's settings and the name on the tickets, for a hand-over.
struct HandOverContext {
    POSSettings settings;
    QString staffName;
};

QCoro::Task<HandOverContext> handOverContext(OrderOutput out, QString fallbackName)
{
    QCoro::Task<POSSettings> settingsLoad = fetchSettings(out.container, out.branchId);
    const std::optional<StaffMember> staff = co_await staffOf(out.container);
    HandOverContext context;
    context.settings = co_await std::move(settingsLoad);
    context.staffName = staff ? joined(staff->firstName, staff->lastName) : std::move(fallbackName);
    co_return context;
}

}  // namespace

QCoro::Task<bool> leaveTable(OrderOutput out, bool save)
{
    if (!out.controller)
        co_return true;
    auto proceed = std::make_shared<bool>(false);
    std::function<QCoro::Task<bool>()> first = [out, save, proceed]() -> QCoro::Task<bool> {
        if (save && out.controller) {
            try {
                const std::optional<QString> ordinary;
                co_await out.controller->writeInTurn(kUnchanged, ordinary);
            } catch (const CartConflictException&) {
                lcOrder(QStringLiteral("🔒 Navigation abgebrochen wegen Cart-Conflict"));
                co_return false;  // the server's cart is shown, with its message
            } catch (const std::exception& e) {
                lcOrder(QStringLiteral("❌ Save schlug fehl, Navigation abgebrochen: ") + errorText(e));
                out.tell(kSaveFailedText, OrderNoticeKind::error, 4000);
                co_return false;
            }
        }
        // Cancelled units get their storno ticket before the table is left;
        // one that did not print stays queued, and the waiter stays.
        if (!co_await printPendingCancellationsInTurn(out))
            co_return false;
        *proceed = true;
        co_return true;
    };
    // Queued at once, so that nothing comes between the two steps.
    std::function<QCoro::Task<>()> second = [out, proceed, save]() -> QCoro::Task<> {
        // Only a changed cart sends its new units on leaving.
        if (!save || !*proceed || !out.controller || !order::hasUnprintedUnits(out.controller->cartItems()))
            co_return;
        const OrderLines due = newParts(out.controller->cartItems());
        try {
            lcOrder(QStringLiteral("Auto-printing AFTER successful save..."));
            const HandOverContext context = co_await handOverContext(out, kFallbackStaff);
            if (context.settings.isMonitorOnly()) {
                lcOrder(QStringLiteral("Monitor mode: skipping auto-print on navigate back"));
                co_return;
            }
            const std::optional<QString> ordinary;
            const NewUnitsHandOver handOver =
                co_await handOverNewUnitsInTurn(out, context.settings, context.staffName, ordinary, false, due);
            if (!handOver.printed)
                lcOrder(QStringLiteral("⚠️ Background kitchen print error: nicht alle Bons gedruckt"));
        } catch (const std::exception& e) {
            lcOrder(QStringLiteral("⚠️ Background kitchen print error: ") + errorText(e));
        }
    };
    QCoro::Task<bool> firstDone = inSessionQueue(out.controller, std::move(first), false);
    spawn(
        [](QPointer<SeatSession> session, std::function<QCoro::Task<>()> work) -> QCoro::Task<> {
            try {
                if (session)
                    co_await session->runInSaveChain(std::move(work));
            } catch (const std::exception& e) {
                lcOrder(QStringLiteral("⚠️ Background kitchen print error: ") + errorText(e));
            }
        }(out.controller, std::move(second)),
        "OrderScreen");
    co_return co_await std::move(firstDone);
}

// --- "Absenden" ----------------------------------------------------------------

QCoro::Task<OrderActionEnd> sendToKitchen(OrderOutput out)
{
    SeatSession* c = out.controller;
    if (!c || !out.container || out.kioskMode || c->cartItems().empty() || c->isSending())
        co_return OrderActionEnd::nothing;
    const std::optional<AuthState> auth = authOf(*out.container);
    if (!auth || !auth->user) {
        out.tell(QStringLiteral("Bitte erneut anmelden"), OrderNoticeKind::error, 4000);
        co_return OrderActionEnd::stay;
    }
    c->setSending(true);
    const QString userName = joined(auth->user->firstName, auth->user->lastName);
    std::function<QCoro::Task<OrderActionEnd>()> work = [out, userName]() -> QCoro::Task<OrderActionEnd> {
        // Read at its turn: a send, a leaving or a pay before it may have
        // handed everything over already.
        if (!out.controller || (!order::hasUnprintedUnits(out.controller->cartItems()) &&
                                out.controller->pendingCancellations().empty()))
            co_return OrderActionEnd::leave;
        // What is new now goes out; units typed while the settings are read
        // stay new for the next send.
        const OrderLines due = newParts(out.controller->cartItems());
        try {
            const HandOverContext context = co_await handOverContext(out, userName);
            const bool monitorOnly = context.settings.isMonitorOnly();
            // The storno of cancelled units must reach kitchen and bar before
            // the table is left: one that did not print stays queued (with its
            // message) and the waiter stays, after the new units went out.
            const std::optional<QString> status = QStringLiteral("checkout");
            const NewUnitsHandOver handOver =
                co_await handOverNewUnitsInTurn(out, context.settings, context.staffName, status, /*withStorno*/ true, due);
            const bool stornoPrinted = handOver.stornoPrinted;
            if (!handOver.printed) {
                out.tell(QStringLiteral("Druck fehlgeschlagen – bitte erneut senden"), OrderNoticeKind::error, 4000);
                co_return OrderActionEnd::stay;
            }
            if (!stornoPrinted)
                co_return OrderActionEnd::stay;
            // The waiter stays to see the cart as the other till left it.
            if (handOver.cartReplaced)
                co_return OrderActionEnd::stay;
            out.tell(monitorOnly ? QStringLiteral("Bestellung an Küche gesendet")
                                 : QStringLiteral("Küchen-/Thekenbon wird gedruckt..."),
                     OrderNoticeKind::success, 1000);
            co_return OrderActionEnd::redirect;
        } catch (const std::exception&) {
            const std::exception_ptr error = std::current_exception();
            lcOrder(QStringLiteral("❌ Fehler beim Senden: ") + errorText(error));
            out.tell(sendFailureText(error), OrderNoticeKind::error, 4000);
            co_return OrderActionEnd::stay;
        }
    };
    OrderActionEnd end = OrderActionEnd::stay;
    try {
        end = co_await inSessionQueue(out.controller, std::move(work), OrderActionEnd::nothing);
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("❌ Fehler beim Senden: ") + errorText(e));
    }
    // The send stays marked while the screen leaves after it.
    if (end != OrderActionEnd::redirect && out.controller)
        out.controller->setSending(false);
    co_return end;
}

QCoro::Task<std::optional<QString>> redirectAfterOrder(OrderOutput out)
{
    if (!out.container)
        co_return std::nullopt;
    const state::AsyncValue<bool> lock = out.container->read(deviceLockAfterCheckoutProvider);
    if (lock.hasValue() && !lock.isLoading() && lock.value()) {
        try {
            co_await out.container->notifier(authStateProvider)->clearStaffSelection();
        } catch (const std::exception& e) {
            lcOrder(QStringLiteral("Could not clear the staff selection: ") + errorText(e));
        }
        co_return routes::selectStaff();
    }
    if (!out.container)
        co_return std::nullopt;
    out.container->invalidate(mapDataProvider(out.branchId));
    co_return routes::map(out.branchId);
}

// --- paying ----------------------------------------------------------------------

QCoro::Task<PayEnd> payCart(OrderOutput out)
{
    SeatSession* c = out.controller;
    if (!c || !out.container || c->isCheckingOut())
        co_return PayEnd{};
    c->setCheckingOut(true);
    std::function<QCoro::Task<PayEnd>()> work = [out]() -> QCoro::Task<PayEnd> {
        if (!out.controller || !out.container)
            co_return PayEnd{};
        if (out.controller->isSpecialBooking())
            co_return PayEnd{co_await submitSpecialBookingInTurn(out), {}};
        try {
            const std::optional<StaffMember> staff = co_await staffOf(out.container);
            // A storno that did not print stays queued for the next one (its
            // message is shown); the checkout goes on.
            co_await printPendingCancellationsInTurn(out);
            if (!out.controller)
                co_return PayEnd{};

            if (!order::isDirectSaleSeat(out.seatId) && order::hasUnprintedUnits(out.controller->cartItems())) {
                // The same reading of the output mode as "Absenden"; settings
                // that cannot be read print nothing here and leave the units
                // new for the checkout's own kitchen step.
                try {
                    const POSSettings settings = co_await fetchSettings(out.container, out.branchId);
                    if (!settings.isMonitorOnly() && out.controller) {
                        const QString staffName = staff ? staff->fullName() : kFallbackStaff;
                        const std::optional<QString> status = QStringLiteral("checkout");
                        co_await handOverNewUnitsInTurn(out, settings, staffName, status);
                    }
                } catch (const CartConflictException&) {
                    throw;
                } catch (const OrderCartException&) {
                    throw;
                } catch (const std::exception& e) {
                    lcOrder(QStringLiteral("Kitchen tickets before checkout not printed: ") + errorText(e));
                }
            }
            if (!out.controller || !out.container)
                co_return PayEnd{};
            SeatSession* c = out.controller;
            if (c->cartTotal() < 0 && !c->isDepositReturn()) {
                out.tell(QStringLiteral("Negative Pfandretoure bitte über Kassenausgang/Retoure buchen."),
                         OrderNoticeKind::warning, 4000);
                co_return PayEnd{OrderActionEnd::stay, {}};
            }
            const std::optional<QString> status = QStringLiteral("checkout");
            co_await c->writeInTurn(kUnchanged, status);
            if (!out.controller || !out.container)
                co_return PayEnd{};
            c = out.controller;
            const std::optional<AuthState> auth = authOf(*out.container);
            const std::optional<QString> userId =
                auth && auth->user ? std::optional<QString>(auth->user->id) : std::nullopt;
            const order::CheckoutRouteKeys keys = order::checkoutRouteKeys(userId, c->seat(), out.seatId, out.kioskMode);
            co_return PayEnd{OrderActionEnd::checkout, routes::checkout(out.branchId, keys.user, keys.section, keys.seat)};
        } catch (const CartConflictException& e) {
            // the server's cart is on the screen, with its notice
            lcOrder(QStringLiteral("❌ Checkout abgebrochen: ") + errorText(e));
            co_return PayEnd{OrderActionEnd::stay, {}};
        } catch (const std::exception& e) {
            // The cart did not reach the server: the checkout would bill
            // another cart than the one on the screen. The waiter is told
            // instead of a pay button that does nothing.
            lcOrder(QStringLiteral("❌ Checkout abgebrochen: ") + errorText(e));
            out.tell(kSaveFailedText, OrderNoticeKind::error, 4000);
            co_return PayEnd{OrderActionEnd::stay, {}};
        }
    };
    PayEnd end;
    try {
        end = co_await inSessionQueue(out.controller, std::move(work), PayEnd{});
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("❌ Checkout abgebrochen: ") + errorText(e));
    }
    if (out.controller)
        out.controller->setCheckingOut(false);
    co_return end;
}

// --- special bookings --------------------------------------------------------------

QCoro::Task<OrderActionEnd> submitSpecialBookingInTurn(OrderOutput out)
{
    SeatSession* c = out.controller;
    if (!c || !out.container)
        co_return OrderActionEnd::nothing;
    if (c->cartItems().empty()) {
        out.tell(QStringLiteral("Warenkorb ist leer"), OrderNoticeKind::error, 4000);
        co_return OrderActionEnd::stay;
    }
    const QString backendSeat = order::backendSeatId(out.seatId);
    try {
        // A booking that went through before, whose seat could not be
        // cleared, is not booked a second time: only what the waiter added
        // since is booked, then the clearing is retried.
        const std::optional<OrderLines> bookedBefore = c->specialBookingBooked();
        const OrderLines toBook = bookedBefore ? unbookedLines(c->cartItems(), *bookedBefore) : c->cartItems();
        OrderLines allBooked = bookedBefore.value_or(OrderLines{});
        allBooked.insert(allBooked.end(), toBook.begin(), toBook.end());
        if (!toBook.empty()) {
            const std::optional<QString> type = order::specialBookingType(out.seatId);
            const std::optional<StaffMember> staff = co_await staffOf(out.container);
            // The catalogue gives each line its tax: wait for it.
            const std::shared_ptr<const CatalogData> catalog = co_await catalogOf(out.container);
            if (!out.controller || !out.container)
                co_return OrderActionEnd::nothing;
            c = out.controller;
            const std::optional<AuthState> auth = authOf(*out.container);
            QString staffId = QStringLiteral("unknown");
            if (staff)
                staffId = staff->id;
            else if (auth && auth->selectedStaffId)
                staffId = *auth->selectedStaffId;
            else if (auth && auth->user)
                staffId = auth->user->id;
            QString staffName = QStringLiteral("Unknown");
            if (staff)
                staffName = joined(staff->firstName, staff->lastName);
            else if (auth && auth->user)
                staffName = joined(auth->user->firstName, auth->user->lastName);

            json::Object items = json::Object::array();
            for (const OrderScreenCartItem& line : toBook) {
                const Product* product = catalogProduct(catalog.get(), line.productId);
                json::Object item = json::object();
                item["productId"] = line.productId.toStdString();
                item["productName"] = line.name.toStdString();
                item["quantity"] = line.quantity;
                item["price"] = line.price;
                item["tax"] = product ? product->tax : 20.0;
                items.push_back(std::move(item));
            }
            json::Object body = json::object();
            body["type"] = type ? json::Object(type->toStdString()) : json::Object(nullptr);
            body["items"] = std::move(items);
            body["branchId"] = (QStringLiteral("/branch/") + out.branchId).toStdString();
            body["staffId"] = (QStringLiteral("/staff/") + staffId.section(QLatin1Char('/'), -1)).toStdString();
            body["staffName"] = staffName.toStdString();
            body["notes"] = "";
            const std::shared_ptr<ApiClient> client = out.container->read(apiClientProvider);
            const QString path = QStringLiteral("/api/pos/special-order");
            std::optional<json::Object> payload = std::move(body);
            const ApiResponse response = co_await client->post(path, std::move(payload));
            if (response.statusCode != 200)
                throw ServiceException(QStringLiteral("Failed to submit special booking"));
            lcOrder(QStringLiteral("✅ Special booking submitted for ") + out.seatId);
            OrderLines booked = bookedBefore.value_or(OrderLines{});
            booked.insert(booked.end(), toBook.begin(), toBook.end());
            if (out.controller)
                out.controller->setSpecialBookingBooked(std::move(booked));
        }

        bool cleared = false;
        for (int attempt = 1; attempt <= kClearSeatAttempts && !cleared && out.container; ++attempt) {
            try {
                json::Object body = json::object();
                body["seatId"] = backendSeat.toStdString();
                const std::shared_ptr<ApiClient> client = out.container->read(apiClientProvider);
                const QString path = QStringLiteral("/api/pos/cart/clear-seat");
                std::optional<json::Object> payload = std::move(body);
                const ApiResponse response = co_await client->post(path, std::move(payload));
                if (response.statusCode < 200 || response.statusCode >= 300)
                    throw ServiceException(QStringLiteral("Failed to clear seat: ") + QString::number(response.statusCode));
                cleared = true;
                lcOrder(QStringLiteral("✅ Special booking seat cleared: ") + backendSeat);
            } catch (const std::exception& e) {
                lcOrder(QStringLiteral("⚠️ Could not clear seat (non-critical): ") + errorText(e));
            }
        }
        if (!out.controller)
            co_return OrderActionEnd::nothing;
        if (!cleared) {
            // The booking stands; the seat still holds its lines. The next
            // "Abschließen" books only what is added meanwhile and clears.
            out.tell(QStringLiteral("Sonderbuchung gebucht, Tisch konnte nicht geleert werden – bitte erneut „Abschließen“"),
                     OrderNoticeKind::error, 4000);
            co_return OrderActionEnd::stay;
        }
        out.controller->setSpecialBookingBooked(std::nullopt);
        // Lines typed while the booking was on its way were not booked: they stay.
        out.controller->clearAfterSpecialBooking(unbookedLines(out.controller->cartItems(), allBooked));
        out.tell(QStringLiteral("Sonderbuchung erfolgreich abgesendet"), OrderNoticeKind::success, 2000);
        co_return OrderActionEnd::toMap;
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("Error submitting special booking: ") + errorText(e));
        out.tell(QStringLiteral("Fehler beim Absenden der Sonderbuchung"), OrderNoticeKind::error, 4000);
        co_return OrderActionEnd::stay;
    }
}

}  // namespace vpos
