/*
 * Changes cart lines one unit at a time and keeps each product's automatic deposit line in step.
 * Both increaseLine and removeLineUnit find that line through depositLineOf, which relies on the
 * deposit mark and the triggering product's id. relinkDeposits restores these links on lines that
 * lack them, so it belongs before such edits.
 */
#include "features/order/models/line_edits.h"

#include "features/order/models/cart_additions.h"

#include <algorithm>

namespace vpos {

// The link is by product, not by line: two lines of one product with different notes share the
// same deposit line.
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

OrderLines increaseLine(const OrderLines& lines, int index, const QString& now, int depositStep)
{
    if (index < 0 || index >= int(lines.size()))
        return lines;
    OrderLines next = lines;
    const int deposit = depositLineOf(lines, index);
    next[size_t(index)] = lines[size_t(index)].copyWith(lines[size_t(index)].quantity + 1, std::nullopt, std::nullopt, now);
    // depositStep is the number of deposit units per product unit. A line that is its own deposit
    // is skipped, as this second write would replace the one above.
    if (deposit >= 0 && deposit != index)
        next[size_t(deposit)] = lines[size_t(deposit)].copyWith(lines[size_t(deposit)].quantity + depositStep,
                                                                std::nullopt, std::nullopt, now);
    return next;
}

LineRemoval removeLineUnit(const OrderLines& lines, int index, int depositStep)
{
    if (index < 0 || index >= int(lines.size()))
        return {lines, std::nullopt};
    const OrderScreenCartItem& line = lines[size_t(index)];
    const int printed = line.printed();
    const int q = line.quantity;
    // Below 2 units the whole line goes, otherwise a single unit.
    const int removed = q < 2 ? q : 1;
    const int n = q - removed;

    LineRemoval result;
    // Only units that no longer fit are cancelled: of 3 units, all printed, removing one cancels
    // 1; with just 1 printed, 1 - 2 is clamped to 0.
    const int cancelled = std::clamp(printed - n, 0, printed);
    // The line is stored as it was before the removal, with its old quantity.
    if (cancelled > 0)
        result.cancellation = PendingCancellation{line, cancelled};

    const int deposit = depositLineOf(lines, index);
    for (int i = 0; i < int(lines.size()); ++i) {
        const OrderScreenCartItem& current = lines[size_t(i)];
        if (i == index) {
            // Printed and accepted units are capped at the new quantity. Left at 3 after going
            // down to 2, they would hide a unit added later from the kitchen.
            if (q >= 2)
                result.lines.push_back(current.copyWith(n, std::min(n, printed), std::min(n, current.accepted())));
        } else if (i == deposit) {
            // A deposit of 4 with a step of 2 drops to 2, then to 0, where its line disappears.
            const int left = current.quantity - removed * depositStep;
            if (left > 0)
                result.lines.push_back(current.copyWith(left));
        } else {
            result.lines.push_back(current);
        }
    }
    return result;
}

OrderLines relinkDeposits(OrderLines lines, const CatalogData* catalog)
{
    if (!catalog)
        return lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Product* product = order::productOf(catalog, lines[i].productId);
        if (!product || !product->depositProductId || product->depositProductId->isEmpty() ||
            lines[i].isAutoAddedDeposit.value_or(false))
            continue;
        // Also sees links made earlier in this loop, so a second line of the product does not
        // claim another deposit line.
        if (depositLineOf(lines, int(i)) >= 0)
            continue;  // linked already (another line of the same product)
        for (OrderScreenCartItem& candidate : lines) {
            // Takes the first plain line of the deposit article that is still unclaimed, so two
            // products never share one. Its quantity is left as it is.
            if (candidate.productId == *product->depositProductId && !candidate.isAutoAddedDeposit.value_or(false) &&
                candidate.selectedSides.empty() && candidate.notes.value_or(QString()).isEmpty()) {
                candidate.isAutoAddedDeposit = true;
                candidate.triggeredByProductId = product->id;
                break;
            }
        }
    }
    return lines;
}

}  // namespace vpos
