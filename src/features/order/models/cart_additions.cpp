/*
 * Decides where an added product lands in the cart and builds the resulting lines. equalLine picks
 * the line to merge into by the way of adding, and addToLines raises that line or appends a new
 * one. The deposit is a separate step: addAutoDeposit uses depositUnits and productOf to find what
 * a product brings along, so the caller runs both for a full addition. The input lines are left
 * untouched and the time stamp is passed in.
 */
#include "features/order/models/cart_additions.h"

#include <QSet>

namespace vpos::order {

namespace {

// A missing note and an empty one count as the same note when lines are compared.
QString noteOf(const std::optional<QString>& notes) { return notes.value_or(QString()); }

bool sameSides(const OrderScreenCartItem& line, const std::vector<Side>& sides)
{
    // Comparing the sizes first keeps a subset from matching: sides {a, b} on the line against {a}
    // added is a new line.
    if (line.selectedSides.size() != sides.size())
        return false;
    QSet<QString> ids;
    for (const Side& s : line.selectedSides)
        ids.insert(s.id);
    for (const Side& s : sides) {
        if (!ids.contains(s.id))
            return false;
    }
    return true;
}

}  // namespace

int equalLine(const OrderLines& lines, const Addition& addition, AddWay way)
{
    if (way == AddWay::flexible)
        return -1;
    for (int i = 0; i < int(lines.size()); ++i) {
        const OrderScreenCartItem& line = lines[size_t(i)];
        if (line.productId != addition.productId)
            continue;
        switch (way) {
        case AddWay::plain:
            // Looks at the line alone; the addition's own sides and note are not consulted, so the
            // way passed in has to fit the addition.
            if (line.selectedSides.empty() && noteOf(line.notes).isEmpty())
                return i;
            break;
        case AddWay::sidePicker:
            if (noteOf(line.notes) == noteOf(addition.notes) && sameSides(line, addition.sides))
                return i;
            break;
        case AddWay::keypadNote:
            if (line.selectedSides.empty() && noteOf(line.notes) == noteOf(addition.notes))
                return i;
            break;
        case AddWay::flexible: break;
        }
    }
    return -1;
}

OrderLines addToLines(const OrderLines& lines, const Addition& addition, AddWay way, const QString& now)
{
    OrderLines next = lines;
    const int equal = equalLine(lines, addition, way);
    if (equal >= 0) {
        const OrderScreenCartItem& line = lines[size_t(equal)];
        // Printed and accepted units stay as they were, so the added ones count as new: 2 units
        // with 2 printed plus 1 gives 3 with 2 printed. The line also keeps its own name, price
        // and tax.
        next[size_t(equal)] = line.copyWith(line.quantity + addition.quantity, std::nullopt, std::nullopt, now);
        return next;
    }
    OrderScreenCartItem line;
    line.productId = addition.productId;
    line.name = addition.name;
    line.price = addition.price;
    line.quantity = addition.quantity;
    line.selectedSides = addition.sides;
    line.notes = addition.notes;
    line.tax = addition.tax;
    line.addedAt = now;
    next.push_back(std::move(line));
    return next;
}

int depositUnits(const Product& product, int quantity)
{
    if (!product.depositProductId || product.depositProductId->isEmpty())
        return 0;
    return quantity * product.depositQuantity.value_or(1);
}

// The pointer leads into the catalogue and holds only as long as its product list lives unchanged.
const Product* productOf(const CatalogData* catalog, const QString& productId)
{
    if (!catalog)
        return nullptr;
    for (const Product& p : catalog->products) {
        if (p.id == productId)
            return &p;
    }
    return nullptr;
}

OrderLines addAutoDeposit(const OrderLines& lines, const Product& product, int quantity, const CatalogData* catalog,
                          const QString& now)
{
    const int units = depositUnits(product, quantity);
    if (units == 0 || !catalog)
        return lines;
    // Reading the optional needs no check here: units other than 0 mean that depositUnits found an
    // id in it.
    const Product* deposit = productOf(catalog, *product.depositProductId);
    if (!deposit)
        return lines;
    OrderLines next = lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const OrderScreenCartItem& line = lines[i];
        // Only the line this very product brought is raised. Two products sharing one deposit
        // article therefore get a deposit line each, and a deposit added by hand is not touched.
        if (line.productId == deposit->id && line.isAutoAddedDeposit.value_or(false) &&
            line.triggeredByProductId == product.id && noteOf(line.notes).isEmpty() && line.selectedSides.empty()) {
            next[i] = line.copyWith(line.quantity + units, std::nullopt, std::nullopt, now);
            return next;
        }
    }
    OrderScreenCartItem line;
    line.productId = deposit->id;
    line.name = deposit->name;
    line.price = deposit->price;
    line.quantity = units;
    line.tax = deposit->tax;
    line.addedAt = now;
    // This mark and the product id below it are the link by which depositLineOf later finds the
    // line when the product's quantity changes.
    line.isAutoAddedDeposit = true;
    line.triggeredByProductId = product.id;
    next.push_back(std::move(line));
    return next;
}

}  // namespace vpos::order
