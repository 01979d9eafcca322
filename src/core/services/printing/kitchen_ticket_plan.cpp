/*
 * Turns cart lines into a plan of ticket lines, then turns that plan and the stations' results
 * back into printed counts. Nothing is remembered between calls: the plan carries the units and
 * refers to its cart lines by index. markPrinted therefore needs the same lines in the same order
 * as were planned. When the cart may have changed in between, printedAfterHandOver matches by
 * product and sides instead of by position.
 */
#include "core/services/printing/kitchen_ticket_plan.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace vpos {

int unprintedUnits(int quantity, std::optional<int> printedQuantity)
{
    // A negative printed count is read as 0, so it cannot inflate the result: quantity 3 with -2
    // printed gives 3, not 5. Quantity 2 with 5 printed gives 0.
    return std::max(quantity - std::max(printedQuantity.value_or(0), 0), 0);
}

const Product* catalogProduct(const CatalogData* catalog, const QString& productId)
{
    if (!catalog)
        return nullptr;
    const auto found = std::find_if(catalog->products.begin(), catalog->products.end(),
                                    [&](const Product& product) { return product.id == productId; });
    // The pointer leads into the catalogue's own product list, so it is valid only while that list
    // lives and is not changed.
    return found == catalog->products.end() ? nullptr : &*found;
}

bool isDepositLine(const CartItem& line, const Product* product)
{
    return (product && product->isDepositArticle) || line.isAutoAddedDeposit.value_or(false);
}

ReceiptItem kitchenTicketLine(const CartItem& line, int units)
{
    // The total is units times the line's own price; side prices travel along in the modifiers and
    // are not added here.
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

std::vector<ReceiptItem> KitchenTicketPlan::itemsFor(KitchenStation station) const
{
    std::vector<ReceiptItem> items;
    for (const PlannedTicketLine& line : lines) {
        // An empty station never equals a real one, so deposit lines without a station drop out
        // here.
        if (line.station == station)
            items.push_back(line.item);
    }
    return items;
}

bool KitchenTicketPlan::hasTicketLines() const
{
    return std::any_of(lines.begin(), lines.end(), [](const PlannedTicketLine& line) { return line.station.has_value(); });
}

KitchenTicketPlan planKitchenTickets(const std::vector<CartItem>& lines, const CatalogData* catalog)
{
    KitchenTicketPlan plan;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const CartItem& line = lines[index];
        const int units = unprintedUnits(line);
        // Skipped lines make the plan shorter than the cart, which is why each planned line stores
        // its cart index.
        if (units < 1)
            continue;
        const Product* product = catalogProduct(catalog, line.productId);
        std::optional<KitchenStation> station;
        // A deposit line stays in the plan without a station, so that its units are still counted
        // as printed afterwards.
        if (!isDepositLine(line, product))
            station = kitchenStationFor(line, product);
        plan.lines.push_back({.lineIndex = index, .station = station, .units = units, .item = kitchenTicketLine(line, units)});
    }
    return plan;
}

KitchenTicketPlan planCancellationTickets(const std::vector<CartItem>& lines, const CatalogData* catalog)
{
    KitchenTicketPlan plan;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const CartItem& line = lines[index];
        if (line.quantity < 1)
            continue;
        const Product* product = catalogProduct(catalog, line.productId);
        // The printed count plays no part here, and there is no deposit check, so deposit lines
        // get a station like the rest.
        plan.lines.push_back({.lineIndex = index,
                              .station = kitchenStationFor(line, product),
                              .units = line.quantity,
                              .item = kitchenTicketLine(line, line.quantity)});
    }
    return plan;
}

bool plannedLineHandedOver(const PlannedTicketLine& planned, bool kitchenDone, bool barDone)
{
    // With no station there is no printer to wait for, so the line counts even when both stations
    // failed.
    if (!planned.station)
        return true;
    return *planned.station == KitchenStation::kitchen ? kitchenDone : barDone;
}

std::vector<CartItem> markPrinted(const std::vector<CartItem>& lines, const KitchenTicketPlan& plan, bool kitchenDone,
                                  bool barDone)
{
    std::vector<CartItem> marked = lines;
    for (const PlannedTicketLine& planned : plan.lines) {
        if (!plannedLineHandedOver(planned, kitchenDone, barDone) || planned.lineIndex >= marked.size())
            continue;
        CartItem& line = marked[planned.lineIndex];
        // With quantity 5, 2 printed and 3 planned this gives 5; applying the same plan again
        // still gives 5 because of the upper bound.
        line.printedQuantity = std::min(std::max(line.printedQuantity.value_or(0), 0) + planned.units, line.quantity);
    }
    return marked;
}

QString handOverKey(const CartItem& line)
{
    QStringList sideIds;
    if (line.sides) {
        for (const CartItemSide& side : *line.sides)
            sideIds.push_back(side.id);
    }
    // Sorting makes the order of choice irrelevant: product p with sides b and a gives "p|2|a,b"
    // either way.
    sideIds.sort();
    return line.productId + QLatin1Char('|') + QString::number(sideIds.size()) + QLatin1Char('|') +
           sideIds.join(QLatin1Char(','));
}

std::vector<int> printedAfterHandOver(const std::vector<CartItem>& planned, const KitchenTicketPlan& plan,
                                      bool kitchenDone, bool barDone, const std::vector<CartItem>& current)
{
    QHash<QString, int> handedOver;
    for (const PlannedTicketLine& line : plan.lines) {
        // Units are summed per key, since several planned lines may share product and sides.
        if (line.lineIndex < planned.size() && plannedLineHandedOver(line, kitchenDone, barDone))
            handedOver[handOverKey(planned[line.lineIndex])] += line.units;
    }
    std::vector<int> printed;
    printed.reserve(current.size());
    for (const CartItem& line : current) {
        // The upper bound is raised to at least 0 because std::clamp needs its low bound not to
        // exceed its high one, which a negative quantity would break.
        const int before = std::clamp(line.printedQuantity.value_or(0), 0, std::max(line.quantity, 0));
        // A key that was not handed over is inserted with 0 and so yields no credit. The reference
        // lets the subtraction below reduce what later lines with this key can take.
        int& left = handedOver[handOverKey(line)];
        // With 3 units handed over and two unprinted lines of the same key, quantities 2 and 4,
        // the first is credited 2 and the second 1.
        const int credit = std::min(left, unprintedUnits(line));
        left -= credit;
        printed.push_back(before + credit);
    }
    return printed;
}

}  // namespace vpos
