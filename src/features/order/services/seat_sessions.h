#pragma once
// The till's seat sessions (seat_session.h): at most one per seat that is
// still in use, so that a screen opened on a seat whose work still runs
// attaches to that work instead of starting a second queue beside it.
#include "core/state/provider.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace vpos {

class OrderCartBackend;
class SeatSession;

class SeatSessions : public QObject {
    Q_OBJECT
public:
    // The seat's session for one more screen: the running one (attached),
    // else a new one made with the container's services. The screen pairs
    // it with SeatSession::release(). A session whose seat was moved away
    // is not handed out again.
    // `backend`: the cart's back end of a new session (the container's
    // services when none is given).
    SeatSession* open(const QString& branchId, const QString& seatId, state::ProviderContainer& container,
                      std::shared_ptr<OrderCartBackend> backend = nullptr);
    // The running session of the seat, if any (for tests and diagnostics).
    SeatSession* find(const QString& branchId, const QString& seatId) const;

private:
    static QString keyOf(const QString& branchId, const QString& seatId);
    QHash<QString, QPointer<SeatSession>> m_sessions;
};

// One registry for the life of the container.
extern const state::Provider<std::shared_ptr<SeatSessions>> seatSessionsProvider;

}  // namespace vpos
