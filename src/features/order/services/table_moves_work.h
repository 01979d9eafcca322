#pragma once
// Moving a seat's cart or some of its units to another seat, as pieces of
// work of the seat's session: each runs at its turn, writes the lines first,
// sends the move on the lines as they stand then, and takes the back end's
// answer on top of the lines typed while it was on its way (see
// SeatSession::adoptMovedLines). The messages reach the seat's screen while
// one is shown, else the window-level notice. True when the move went
// through.
#include "features/order/models/table_moves.h"
#include "features/order/services/seat_session.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace vpos {

class ApiClient;

// "Umbuchen": the whole cart to `targetId`.
QCoro::Task<bool> transferTable(QPointer<SeatSession> session, std::shared_ptr<ApiClient> api, QString staff,
                                QString targetId, QString targetName);
// "Splitten" to another seat: the chosen units to `targetId`.
QCoro::Task<bool> splitToSeat(QPointer<SeatSession> session, std::shared_ptr<ApiClient> api, QString staff,
                              order::SplitSelection selection, QString targetId, QString targetName);

}  // namespace vpos
