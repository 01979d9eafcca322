#pragma once
// Amounts as the table map's lists and the booking log print them: two
// decimals and a decimal point ("12.50"). An amount that rounds to zero never
// shows a minus sign.
#include <QString>

namespace vpos {

QString formatPointAmount(double amount);

}  // namespace vpos
