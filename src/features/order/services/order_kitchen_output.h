#pragma once
// What a seat's session hands to kitchen and bar: the tickets of new units
// on the branch's kitchen and bar printers (or the kitchen monitor, by the
// branch's output mode), the claim of the units handed over, the "Absenden"
// action, the storno tickets of cancelled printed units, leaving the table,
// the pay action, clearing the table and the special bookings.
//
// Every operation takes an OrderOutput by value (what it needs of the seat,
// guarded pointers to the session and the container) and runs as one piece
// of work in the session's queue: it starts when the work before it has
// ended, reads the cart as that work left it, and runs to its end when the
// screen that asked for it has gone. Its messages reach the seat's screen
// while one is shown, else the window-level notice. The functions named
// ...InTurn are the steps of such a piece of work: they must only be called
// from inside one.
//
// Handing over new units: the units are claimed first, in the same versioned
// write that sets the cart's status (counted as printed, so that no other
// till and no later piece of work prints them again); a refused write means
// another till changed the table: the server's cart is taken and only what
// is still unclaimed there is claimed. Then the tickets print, and the units
// of a station whose ticket did not print are given back (new again) in a
// write that is made again on the server's fresh cart when refused, never
// dropped. Units added while a ticket printed stay new (they were not on it).
#include "core/models/pos_settings.h"
#include "core/models/seat.h"
#include "core/services/printing/kitchen_ticket_plan.h"
#include "features/order/models/order_screen_cart_item.h"
#include "features/order/services/seat_session.h"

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
    QPointer<SeatSession> controller;
    QPointer<state::ProviderContainer> container;
    QString branchId;
    QString seatId;
    std::optional<Seat> seat;
    bool kioskMode = false;

    // A copy of the session's seat and guarded pointers.
    static OrderOutput of(SeatSession& controller, state::ProviderContainer& container);

    // The seat's name, else "Tisch " + the seat id the screen was opened with.
    QString tableName() const;
    // Through the session (SeatSession::tell).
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
// The change that gives back the claim of the units a print did not hand
// over (a station that failed or has no printer; everything when no station
// took its ticket), on the lines as they are when it runs.
LineChange givenBackChange(KitchenHandOver handOver);

// The new units handed over (see the top of this file), in turn: claimed
// with `status` (also written when nothing is new), with `withStorno` the
// storno tickets of the queue printed next, then the tickets printed (or
// handed to the monitor in a monitor-only mode), the claim of what did not
// print given back. With `due` (the new parts of the lines when the piece of
// work began) no more than those units are claimed: units typed while it
// ran stay new. Throws when the claim could not be written (nothing printed
// then).
struct NewUnitsHandOver {
    bool anything = false;      // there were new units
    bool printed = true;        // every due ticket printed
    bool stornoPrinted = true;  // the storno queue is empty
    // Another till had changed the cart: the claim was made on the server's
    // cart, which replaced the lines shown here (the user has been told).
    bool cartReplaced = false;
};
QCoro::Task<NewUnitsHandOver> handOverNewUnitsInTurn(OrderOutput out, POSSettings settings, QString staffName,
                                                     std::optional<QString> status, bool withStorno = false,
                                                     std::optional<OrderLines> due = std::nullopt);

// Leaving the table. The first step (awaited by the screen): the working
// lines written when `save` (the cart was changed here), then the storno
// tickets of the queue; false (with the message shown) when one of them
// failed: the waiter stays. The second, queued right behind it and not
// awaited, only after a change: the kitchen and bar tickets of what is new,
// handed over as above. Nothing is printed in a
// monitor mode; settings that cannot be read print nothing and the units
// stay new for the next send or the checkout.
QCoro::Task<bool> leaveTable(OrderOutput out, bool save);

// Storno tickets of the queued cancellations, each station's straight on its
// network printer. An entry leaves the queue once its station took the
// ticket (or has no printer, so nothing can print it); the others stay
// queued, with the message "Stornobon konnte nicht gedruckt werden ...".
// True when the queue is empty afterwards. (Queued; ...InTurn: a step.)
QCoro::Task<bool> printPendingCancellations(OrderOutput out);
QCoro::Task<bool> printPendingCancellationsInTurn(OrderOutput out);

// "Stornieren": the storno tickets of the queue and of every printed unit
// of the lines as they stand at its turn, then the seat cleared on the
// server. False (message shown) when a storno ticket did not print; the
// seat is not cleared then.
QCoro::Task<bool> clearTable(OrderOutput out);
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

// The special booking of a special seat's cart (see payCart); in turn.
QCoro::Task<OrderActionEnd> submitSpecialBookingInTurn(OrderOutput out);

// Runs `work` as one piece of work in the session's queue and hands back
// its result; `otherwise` when the session has gone.
template <class T>
QCoro::Task<T> inSessionQueue(QPointer<SeatSession> session, std::function<QCoro::Task<T>()> work, T otherwise)
{
    if (!session)
        co_return otherwise;
    auto result = std::make_shared<T>(otherwise);
    std::function<QCoro::Task<>()> job = [work = std::move(work), result]() -> QCoro::Task<> {
        *result = co_await work();
    };
    co_await session->runInSaveChain(std::move(job));
    co_return *result;
}

}  // namespace vpos
