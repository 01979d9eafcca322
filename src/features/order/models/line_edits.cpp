#include "features/order/models/line_edits.h"

#include <algorithm>

namespace vpos {

int depositLineOf(const OrderLines& lines, int index)
{
    if (index < 0 || index >= int(lines.size()))
        return -1;
    const QString& productId = lines[size_t(index)].productId;
    for (size_t i = 0; i < lines.size(); ++i) {
        const OrderScreenCartItem& line = lines[i];
        if (line.isAutoAddedDeposit.value_or(false) && line.triggeredByProductId == productId)
            return int(i);
    }
    return -1;
}

OrderLines increaseLine(const OrderLines& lines, int index, const QString& now)
{
    if (index < 0 || index >= int(lines.size()))
        return lines;
    OrderLines next = lines;
    const int deposit = depositLineOf(lines, index);
    next[size_t(index)] = lines[size_t(index)].copyWith(lines[size_t(index)].quantity + 1, std::nullopt, std::nullopt, now);
    if (deposit >= 0 && deposit != index)
        next[size_t(deposit)] = lines[size_t(deposit)].copyWith(lines[size_t(deposit)].quantity + 1, std::nullopt,
                                                                std::nullopt, now);
    return next;
}

LineRemoval removeLineUnit(const OrderLines& lines, int index)
{
    if (index < 0 || index >= int(lines.size()))
        return {lines, std::nullopt};
    const OrderScreenCartItem& line = lines[size_t(index)];
    const int printed = line.printed();
    const int q = line.quantity;
    const int removed = q < 2 ? q : 1;
    const int n = q - removed;

    LineRemoval result;
    const int cancelled = std::clamp(printed - n, 0, printed);
    if (cancelled > 0)
        result.cancellation = PendingCancellation{line, cancelled};

    const int deposit = depositLineOf(lines, index);
    for (int i = 0; i < int(lines.size()); ++i) {
        const OrderScreenCartItem& current = lines[size_t(i)];
        if (i == index) {
            if (q >= 2)
                result.lines.push_back(current.copyWith(n, std::min(n, printed), std::min(n, current.accepted())));
        } else if (i == deposit) {
            if (current.quantity >= 2)
                result.lines.push_back(current.copyWith(current.quantity - 1));
        } else {
            result.lines.push_back(current);
        }
    }
    return result;
}

}  // namespace vpos
