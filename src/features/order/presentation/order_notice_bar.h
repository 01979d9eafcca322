#pragma once
// An order-entry message as a snack bar in the colour of its kind (green,
// red, orange, blue).
#include "features/order/services/seat_session.h"

class QWidget;

namespace vpos {

void showOrderNotice(QWidget* context, const OrderNotice& notice);

}  // namespace vpos
