#pragma once
// What the order screen hands to kitchen and bar: the tickets of new units
// on the branch's kitchen and bar printers (or the kitchen monitor, by the
// branch's output mode), the counting of handed-over units as printed, the
// "Absenden" action, the storno tickets of cancelled printed units, the pay
// action and the special bookings.
//
// Every operation takes an OrderOutput by value: a copy of what it needs of
// the screen, and guarded pointers to the controller and the container.
// Tickets started on a screen that then closes still print; a write of the
// cart after that only happens while the controller lives (its queued writes
// still reach the server).
//
// Units count as printed only once a printer took them: a station that
// failed keeps its units new, and units added while a ticket printed stay
// new (they were not on it).
#include "core/models/pos_settings.h"
#include "core/models/seat.h"
#include "core/services/printing/kitchen_ticket_plan.h"
#include "features/order/models/order_screen_cart_item.h"
#include "features/order/presentation/order_screen_controller.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace vpos {

namespace state {
class ProviderContainer;
}

struct OrderOutput {
    QPointer<OrderScreenController> controller;
    QPointer<state::ProviderContainer> container;
    QString branchId;
    QString seatId;
    std::optional<Seat> seat;
    bool kioskMode = false;
    // Messages for the user; may be left empty.
    std::function<void(const OrderNotice&)> notify;

    // A copy of the controller's seat and guarded pointers.
    static OrderOutput of(OrderScreenController& controller, state::ProviderContainer& container,
                          std::function<void(const OrderNotice&)> notify = {});

    // The seat's name, else "Tisch " + the seat id the screen was opened with.
    QString tableName() const;
    void tell(QString text, OrderNoticeKind kind, int milliseconds) const;
};

// What a print (or the monitor) took of a set of lines: the plan and which
// stations printed; `ok` is the print's overall result.
struct KitchenHandOver {
    bool ok = true;
    std::vector<CartItem> planned;
    KitchenTicketPlan plan;
    bool kitchenDone = false;
    bool barDone = false;

    // Everything planned counts as handed over (the monitor mode).
    static KitchenHandOver toMonitor(const OrderLines& lines, const CatalogData* catalog);
};

// The new part of each line with units not yet printed: quantity = those
// units, printedQuantity 0; in the order of the lines.
OrderLines newParts(const OrderLines& lines);

// Kitchen and bar tickets of `lines` (their units not yet printed). No
// kitchen and no bar printer: nothing printed, everything handed over, ok. A
// list whose station has no printer is dropped and its units count as handed
// over. Both tickets print at the same time; ok when every ticket printed. A
// catalogue that cannot be read or another failure: not ok, nothing handed over.
QCoro::Task<KitchenHandOver> printKitchenReceipts(OrderOutput out, POSSettings settings, QString staffName,
                                                  OrderLines lines);

// The change that counts what was handed over as printed on the working
// lines as they are when it runs (units added meanwhile stay new).
LineChange handedOverChange(KitchenHandOver handOver);

// Counts what was handed over as printed on the working lines, in the
// controller's save chain (status "checkout"). Nothing without a cart id or
// once the controller is gone; a refused write shows the server's cart; any
// other failure is only logged.
QCoro::Task<> markHandedOver(OrderOutput out, KitchenHandOver handOver);

// Leaving the table: the kitchen and bar tickets of what is new, printed
// after the write that leaving made and counted as printed, in one step of
// the controller's save chain (which goes on after the screen has closed).
// Nothing in a monitor mode; settings that cannot be read print nothing and
// the units stay new for the next send or the checkout. Failures are only
// logged.
void printNewUnitsOnLeaving(OrderOutput out);

// Storno tickets of the queued cancellations, each station's straight on its
// network printer. An entry leaves the queue once its station took the
// ticket (or has no printer, so nothing can print it); the others stay
// queued, with the message "Stornobon konnte nicht gedruckt werden ...".
// True when the queue is empty afterwards.
QCoro::Task<bool> printPendingCancellations(OrderOutput out);
// Storno tickets of `lines` (quantity = the cancelled units), deposits
// included, straight to the branch's network printers: for each line
// whether it is done (printed, or its station has no printer). None when the
// settings or the catalogue could not be read.
QCoro::Task<std::optional<std::vector<bool>>> printCombinedCancellationReceipt(OrderOutput out, OrderLines lines);
// Storno tickets of every printed unit of `lines` when the table is cleared,
// deposits included, each list on its station's printer or the other one.
// False, with the storno message, when the settings could not be read or a
// due ticket did not print.
QCoro::Task<bool> printFullCancellationReceipt(OrderOutput out, OrderLines lines);

// How an action ended for the screen.
enum class OrderActionEnd {
    nothing,    // did not start (or finished on the screen)
    stay,       // ended with a message, the screen stays
    leave,      // nothing to send: leave as the back action does
    redirect,   // sent: go on with redirectAfterOrder()
    checkout,   // paid: push checkoutRoute
    toMap,      // special booking done: go to the table map
};

// "Absenden". Needs a loaded cart and, outside kiosk mode, some line or
// pending cancellation.
QCoro::Task<OrderActionEnd> sendToKitchen(OrderOutput out);

// Where a sent order leaves to: with the lock after checkout on, the staff
// selection (cleared first); otherwise the branch's table map (its map data
// invalidated). None when the container is gone.
QCoro::Task<std::optional<QString>> redirectAfterOrder(OrderOutput out);

// The pay action of "Bezahlen" and "Abschließen". On `checkout` the route to
// push is in `route`.
struct PayEnd {
    OrderActionEnd end = OrderActionEnd::nothing;
    QString route;
};
QCoro::Task<PayEnd> payCart(OrderOutput out);

// The special booking of a special seat's cart (see payCart).
QCoro::Task<OrderActionEnd> submitSpecialBooking(OrderOutput out);

}  // namespace vpos
