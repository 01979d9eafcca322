/*
 * Works out which units of a cart the kitchen or bar still has to get and, after printing, counts
 * them as printed. planKitchenTickets turns the cart lines into a plan, itemsFor takes one
 * station's ticket lines out of it, and markPrinted carries the plan back into a copy of the
 * lines. The plan points to lines by index, so markPrinted needs the lines in the order in which
 * they were planned.
 */
#include "features/checkout/services/checkout_kitchen_tickets.h"

namespace vpos::checkout {

namespace {

const Product* productOf(const CatalogData* catalog, const QString& productId)
{
    if (!catalog)
        return nullptr;
    for (const Product& product : catalog->products) {
        if (product.id == productId)
            return &product;
    }
    return nullptr;
}

ReceiptItem ticketLine(const CartItem& line, int units)
{
    ReceiptItem item{
        .productName = line.productName,
        .quantity = units,
        .unitPrice = line.price,
        .totalPrice = units * line.price,
        .notes = line.notes,
    };
    if (line.sides) {
        std::vector<ReceiptSide> sides;
        for (const CartItemSide& side : *line.sides)
            sides.push_back({.name = side.name, .price = side.price});
        item.modifiers = std::move(sides);
    }
    return item;
}

}  // namespace

std::vector<ReceiptItem> KitchenTicketPlan::itemsFor(KitchenStation station) const
{
    std::vector<ReceiptItem> items;
    for (const PlannedTicketLine& line : lines) {
        if (line.station == station)
            items.push_back(line.item);
    }
    return items;
}

KitchenTicketPlan planKitchenTickets(const std::vector<CartItem>& lines, const CatalogData* catalog)
{
    KitchenTicketPlan plan;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const CartItem& line = lines[index];
        // A missing or negative printed count is taken as 0, so it cannot raise the units above
        // the quantity: quantity 3 with 1 printed leaves 2, with -1 printed leaves 3.
        const int units = line.quantity - std::max(line.printedQuantity.value_or(0), 0);
        if (units < 1)
            continue;
        const Product* product = productOf(catalog, line.productId);
        if ((product && product->isDepositArticle) || line.isAutoAddedDeposit.value_or(false))
            continue;
        plan.lines.push_back({.lineIndex = index,
                              .station = kitchenStationFor(line, product),
                              .units = units,
                              .item = ticketLine(line, units)});
    }
    return plan;
}

std::vector<CartItem> markPrinted(const std::vector<CartItem>& lines, const KitchenTicketPlan& plan, bool kitchenPrinted,
                                  bool barPrinted)
{
    std::vector<CartItem> marked = lines;
    for (const PlannedTicketLine& planned : plan.lines) {
        const bool printed = planned.station == KitchenStation::kitchen ? kitchenPrinted : barPrinted;
        // The index test keeps a plan made for a longer list from reaching past the end of this
        // one.
        if (!printed || planned.lineIndex >= marked.size())
            continue;
        CartItem& line = marked[planned.lineIndex];
        // Capped at the quantity, so marking the same plan twice cannot overcount: quantity 3 with
        // 1 printed and 2 planned gives 3, and 3 again the second time.
        line.printedQuantity = std::min(line.printedQuantity.value_or(0) + planned.units, line.quantity);
    }
    return marked;
}

}  // namespace vpos::checkout
