#include "core/services/printing/receipt_records.h"

#include <cmath>

namespace vpos {

std::optional<double> ReceiptItem::effectiveTaxRate() const
{
    if (!taxRate || !(*taxRate > 0.0))
        return std::nullopt;
    if (*taxRate < 1.0) {
        // 0.07 * 100 is 7.000000000000001 in binary; without rounding it would
        // split off from 7 and print as "7,00". Four decimals of a percent are
        // more than any tax office uses.
        return std::round(*taxRate * 100.0 * 10000.0) / 10000.0;
    }
    return *taxRate;
}

}  // namespace vpos
