#pragma once
// The table map's announcement of a guest's new QR order: a green floating
// bar, "Neue QR-Bestellung - <Tisch>" with the number of new articles below,
// that stays (also across a change of screen) until "Anzeigen" is tapped or
// it is swiped away. Several wait their turn in the order of the orders.
#include "core/services/qr_order_notification_service.h"
#include "shared/widgets/snackbar_utils.h"

#include <QString>

#include <functional>

class QWidget;

namespace vpos::tablemap {

// The bar of one order; `onShow` runs on "Anzeigen" (the bar then closes).
SnackBar qrOrderSnackBar(const NewQrOrderInfo& order, std::function<void()> onShow);
// Shows (or queues) it in the window of `context`.
void announceQrOrder(QWidget* context, const NewQrOrderInfo& order, std::function<void()> onShow);

// The seat key of the order's table for its order page: the seat id without
// its first "/seat/", then without its first "seat/".
QString qrOrderSeatKey(const QString& seatId);

}  // namespace vpos::tablemap
