#pragma once
// "+" and "-" on a line of the working cart, as pure functions of the lines.
#include "features/order/models/order_screen_cart_item.h"

#include <optional>

namespace vpos {

// Printed units that a "-" took away and that still need a storno ticket:
// the line as it was before the change and the number of cancelled units.
struct PendingCancellation {
    OrderScreenCartItem item;
    int quantity = 0;
    bool operator==(const PendingCancellation&) const = default;
};

// The index of the automatic deposit line of the line at `index`: the first
// line marked as automatic deposit whose triggering product is that line's
// product; -1 without one.
int depositLineOf(const OrderLines& lines, int index);

// "+": one unit more and a renewed addedAt on the line; its deposit line
// gains `depositStep` units (the product's deposit units per unit: a crate of
// six bottles brings six).
OrderLines increaseLine(const OrderLines& lines, int index, const QString& now, int depositStep = 1);

struct LineRemoval {
    OrderLines lines;
    std::optional<PendingCancellation> cancellation;
};

// "-": a line of one unit goes, a larger one loses one unit (its printed and
// accepted units no more than what is left); printed units taken away become
// a pending cancellation. The deposit line loses the units the removed unit
// brought (`depositStep` for one unit, all of a line of one unit's share),
// and goes when no more remain.
LineRemoval removeLineUnit(const OrderLines& lines, int index, int depositStep = 1);

// Links each automatic deposit line to its product again after the lines were
// read from the server (the link is not stored there): for every line whose
// product names a deposit product, the first unlinked plain line of that
// deposit product becomes its deposit line.
OrderLines relinkDeposits(OrderLines lines, const CatalogData* catalog);

}  // namespace vpos
