/*
 * Moves a seat's whole cart, or chosen units of it, to another seat through CartOperationsService
 * and brings the local session in line with the outcome. Both entry points raise the moving flag,
 * then hand a coroutine to the session's queue; it saves pending lines, builds the request from
 * the saved state, sends it, adopts the result and lowers the flag. The session is held by
 * QPointer and may vanish during a co_await, so it is tested again before it is used.
 */
#include "features/order/services/table_moves_work.h"

#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/network/api_error.h"
#include "core/platform/platform.h"
#include "core/services/cart_operations_service.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "features/order/services/order_kitchen_output.h"

#include <chrono>

namespace vpos {

namespace {

constexpr LogCategory lcTransfer("Transfer");
constexpr LogCategory lcOrder("OrderScreen");

// Leaves an id that already has the prefix alone: with "/branch/", both "7" and "/branch/7" give
// "/branch/7".
QString withPrefix(const QString& id, const QString& prefix) { return id.startsWith(prefix) ? id : prefix + id; }

// A refusal of a move whose key the back end has seen with another cart.
bool isReusedKey(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null for another kind of exception, so that counts as
    // no reused key instead of throwing.
    const auto* api = dynamic_cast<const ApiError*>(&error);
    return api && api->statusCode() == 409;
}

// Writes the lines until nothing typed is left unwritten, so that the move
// is sent with the lines the back end holds; false when the session went.
QCoro::Task<bool> writeEverything(QPointer<SeatSession> session)
{
    const LineChange unchanged = [](const OrderLines& lines) { return lines; };
    const std::optional<QString> ordinary;
    // The condition is evaluated anew after every write, which notices a session that went
    // meanwhile. Three rounds at most keep steady typing from holding up the move for good, and an
    // empty cart is not written.
    for (int round = 0; session && round < 3 && !session->cartItems().empty() && session->hasUnsavedChanges(); ++round)
        co_await session->writeInTurn(unchanged, ordinary);
    co_return !session.isNull();
}

}  // namespace

QCoro::Task<bool> transferTable(QPointer<SeatSession> session, std::shared_ptr<ApiClient> api, QString staff,
                                QString targetId, QString targetName)
{
    std::function<QCoro::Task<bool>()> work = [session, api, staff, targetId, targetName]() -> QCoro::Task<bool> {
        bool moved = false;
        try {
            if (!co_await writeEverything(session))
                co_return false;
            // Taken before the request goes out: lines typed during the wait must not count as
            // moved, neither in adoptMovedLines() nor in the number shown.
            const OrderLines before = session->cartItems();
            const int units = session->cartItemCount();
            TransferTableRequest request;
            request.branchId = withPrefix(session->branchId(), QStringLiteral("/branch/"));
            // Read after the save, so that cart id and version are the ones the session holds once
            // its lines are written.
            request.sourceCartId = session->currentCartId();
            request.sourceCartUpdatedAt = session->cartUpdatedAt();
            request.sourceSeatId = session->backendSeatId();
            request.staffId = staff;
            request.targetSeatId = targetId;
            CartOperationsService operations(api);
            co_await operations.transferTable(std::move(request));
            // Set before the local steps, so that an exception from one of them still reports a
            // move the back end has carried out, as long as the session lives.
            moved = true;
            if (!session)
                co_return true;
            // For branch b1 and seat s4 the entry is cart_b1_s4; it goes with the cart that has
            // left this seat.
            platform::preferences().remove(QStringLiteral("cart_") + session->branchId() + QLatin1Char('_') + session->seatId());
            // The cart is at the other table now: nothing of it is left to
            // write here (what was typed meanwhile stays at this table).
            session->adoptMovedLines(before, {}, std::nullopt, /*cartGone*/ true);
            session->setMovingItems(false);
            session->tell({QString::number(units) + QStringLiteral(" Artikel zu ") + targetName + QStringLiteral(" umgebucht"),
                           OrderNoticeKind::success, std::chrono::milliseconds(4000)});
        } catch (const std::exception&) {
            lcTransfer(QStringLiteral("Error executing transfer: ") + errorText(std::current_exception()));
            if (!session)
                co_return false;
            session->setMovingItems(false);
            session->tell({QStringLiteral("Fehler beim Umbuchen: ") + ErrorHandler::userMessage(std::current_exception()),
                           OrderNoticeKind::error, std::chrono::milliseconds(4000)});
        }
        co_return moved;
    };
    if (!session)
        co_return false;
    // Raised before queueing, so the flag also covers the wait for the turn. Each end of the work
    // that still has a session lowers it again.
    session->setMovingItems(true);
    co_return co_await inSessionQueue(session, std::move(work), false);
}

QCoro::Task<bool> splitToSeat(QPointer<SeatSession> session, std::shared_ptr<ApiClient> api, QString staff,
                              order::SplitSelection selection, QString targetId, QString targetName)
{
    std::function<QCoro::Task<bool>()> work = [session, api, staff, selection, targetId, targetName]() -> QCoro::Task<bool> {
        try {
            if (!co_await writeEverything(session))
                co_return false;
            // The lines as they stand after the save; choices whose line is gone move nothing.
            const OrderLines lines = session->cartItems();
            std::vector<CartItem> items = order::splitItems(lines, selection);
            // Thrown to reach the handler below, which lowers the flag and shows this text; no
            // request is sent.
            if (items.empty())
                throw ServiceException(QStringLiteral("Die gewählten Artikel sind nicht mehr am Tisch."));
            // Counted before the items are moved into the request; lines of 2 and 3 units are
            // reported as 5.
            int units = 0;
            for (const CartItem& item : items)
                units += item.quantity;
            SplitToSeatRequest request;
            request.branchId = withPrefix(session->branchId(), QStringLiteral("/branch/"));
            request.sourceCartId = session->currentCartId();
            request.sourceCartUpdatedAt = session->cartUpdatedAt();
            request.sourceSeatId = session->backendSeatId();
            request.splitItems = std::move(items);
            request.staffId = staff;
            request.targetSeatId = targetId;
            CartOperationsService operations(api);
            const std::optional<QString> version = co_await operations.splitToSeat(std::move(request));
            if (!session)
                co_return true;
            // Lines typed while the move was on its way stay, on top of what it left.
            co_await session->adoptCartAfterSplit(lines, order::linesAfterSplit(lines, selection), version);
            if (!session)
                co_return true;
            session->setMovingItems(false);
            session->tell({QString::number(units) + QStringLiteral(" Artikel zu ") + targetName + QStringLiteral(" verschoben"),
                           OrderNoticeKind::success, std::chrono::milliseconds(4000)});
            co_return true;
        } catch (const std::exception& error) {
            lcOrder(QStringLiteral("Error splitting bill: ") + errorText(std::current_exception()));
            if (!session)
                co_return false;
            session->setMovingItems(false);
            // A handler cannot contain co_await, so the reload is spawned and runs on by itself
            // while the work ends with false.
            if (isReusedKey(error)) {
                // The back end has seen this version's move already: show its cart as it is now.
                spawn(session->loadExistingCart(), "OrderScreen");
                session->tell({QStringLiteral("Der Tisch wurde inzwischen geändert. Der aktuelle Stand wurde geladen."),
                               OrderNoticeKind::warning, std::chrono::milliseconds(4000)});
                co_return false;
            }
            session->tell({QStringLiteral("Fehler beim Splitten: ") + ErrorHandler::userMessage(std::current_exception()),
                           OrderNoticeKind::error, std::chrono::milliseconds(4000)});
            co_return false;
        }
    };
    if (!session)
        co_return false;
    session->setMovingItems(true);
    co_return co_await inSessionQueue(session, std::move(work), false);
}

}  // namespace vpos
