/*
 * Formats an amount with two decimals; -0.004 becomes "-0.00", then "0.00".
 */
#include "features/map/presentation/amount_text.h"

namespace vpos {

QString formatPointAmount(double amount)
{
    QString text = QString::number(amount, 'f', 2);
    if (text == QLatin1String("-0.00"))
        text.remove(0, 1);
    return text;
}

}  // namespace vpos
