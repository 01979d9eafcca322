/*
 * Hands out one shared SeatSession per branch and seat: open() asks find() first and makes a
 * session only when that gives null, which covers an unknown seat, a deleted session and one that
 * refuses attaching.
 */
#include "features/order/services/seat_sessions.h"

#include "features/order/models/seat_kind.h"
#include "features/order/services/seat_session.h"

namespace vpos {

const state::Provider<std::shared_ptr<SeatSessions>> seatSessionsProvider(
    [](state::Ref&) { return std::make_shared<SeatSessions>(); }, "seatSessionsProvider");

QString SeatSessions::keyOf(const QString& branchId, const QString& seatId)
{
    return branchId + QLatin1Char('|') + seatId;
}

SeatSession* SeatSessions::find(const QString& branchId, const QString& seatId) const
{
    const QPointer<SeatSession> session = m_sessions.value(keyOf(branchId, seatId));
    return session && session->canAttach() ? session.data() : nullptr;
}

SeatSession* SeatSessions::open(const QString& branchId, const QString& seatId, state::ProviderContainer& container,
                                std::shared_ptr<OrderCartBackend> backend)
{
    if (SeatSession* running = find(branchId, seatId)) {
        running->attach();
        return running;
    }
    auto* session = new SeatSession(branchId, seatId, container, std::move(backend));
    // Replaces an entry whose session is gone or can no longer attach; the QPointer only watches,
    // so the map never deletes a session.
    m_sessions.insert(keyOf(branchId, seatId), session);
    return session;
}

}  // namespace vpos
