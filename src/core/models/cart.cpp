/*
 * Converts carts, their items and the extras of those items between JSON and records, and works
 * out what an item costs. Both directions walk the same tree: a cart handles its items, an item
 * its modifiers and sides, a side its sub-options, each through its own fromJson or toJson.
 * Optional fields that are unset are left out when written, so absent and empty stay different
 * things. Prices are summed as plain numbers, without rounding here.
 */
#include "core/models/cart.h"
#include "core/json/bounded_numbers.h"

#include "core/json/json_writer.h"

namespace vpos {

CartItemSideSubOption CartItemSideSubOption::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "CartItemSideSubOption");
    return {
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .price = json::requiredAmount(r, "price"),
    };
}

json::Object CartItemSideSubOption::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    o["price"] = price;
    return o;
}

CartItemSide CartItemSide::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "CartItemSide");
    // The id, name and price have to be present; the group fields and the sub-options may be
    // missing.
    return {
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .price = json::requiredAmount(r, "price"),
        .groupId = r.optionalString("groupId"),
        .groupName = r.optionalString("groupName"),
        .subOptions = r.optionalRecords<CartItemSideSubOption>("subOptions"),
    };
}

json::Object CartItemSide::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    o["price"] = price;
    json::putIfSet(o, "groupId", groupId);
    json::putIfSet(o, "groupName", groupName);
    // The list needs arrayOf to call toJson on its elements, which putIfSet would not do. A list
    // that is set but empty is written as [], and only an unset one drops the key.
    if (subOptions)
        o["subOptions"] = json::arrayOf(*subOptions);
    return o;
}

CartItemModifier CartItemModifier::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "CartItemModifier");
    return {
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .price = json::requiredAmount(r, "price"),
        .type = r.requiredString("type"),
    };
}

json::Object CartItemModifier::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    o["price"] = price;
    o["type"] = type;
    return o;
}

CartItem CartItem::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "CartItem");
    // Braced initialisers run from top to bottom, so with several bad fields the topmost one
    // decides which error is thrown.
    return {
        .productId = r.requiredString("productId"),
        .productName = r.requiredString("productName"),
        .quantity = json::requiredQuantity(r, "quantity"),
        .price = json::requiredAmount(r, "price"),
        .tax = r.requiredNumber("tax"),
        .notes = r.optionalString("notes"),
        .modifiers = r.optionalRecords<CartItemModifier>("modifiers"),
        .sides = r.optionalRecords<CartItemSide>("sides"),
        .orderedViaQR = r.optionalBool("orderedViaQR"),
        .acceptedQuantity = json::optionalUnitCount(r, "acceptedQuantity"),
        .printedQuantity = json::optionalUnitCount(r, "printedQuantity"),
        .addedAt = r.optionalString("addedAt"),
        .addedByStaffId = r.optionalString("addedByStaffId"),
        .isAutoAddedDeposit = r.optionalBool("isAutoAddedDeposit"),
        .triggeredByProductId = r.optionalString("triggeredByProductId"),
        .sourceWarehouseId = r.optionalString("sourceWarehouseId"),
    };
}

json::Object CartItem::toJson() const
{
    // The object keeps insertion order, so moving these assignments changes the written text.
    json::Object o = json::object();
    o["productId"] = productId;
    o["productName"] = productName;
    o["quantity"] = quantity;
    o["price"] = price;
    o["tax"] = tax;
    json::putIfSet(o, "notes", notes);
    if (modifiers)
        o["modifiers"] = json::arrayOf(*modifiers);
    if (sides)
        o["sides"] = json::arrayOf(*sides);
    // putIfSet tests whether a value is set, not whether it is true or non-zero: a flag of false
    // and a count of 0 are both written.
    json::putIfSet(o, "orderedViaQR", orderedViaQR);
    json::putIfSet(o, "acceptedQuantity", acceptedQuantity);
    json::putIfSet(o, "printedQuantity", printedQuantity);
    json::putIfSet(o, "addedAt", addedAt);
    json::putIfSet(o, "addedByStaffId", addedByStaffId);
    json::putIfSet(o, "isAutoAddedDeposit", isAutoAddedDeposit);
    json::putIfSet(o, "triggeredByProductId", triggeredByProductId);
    json::putIfSet(o, "sourceWarehouseId", sourceWarehouseId);
    return o;
}

// An unset argument means "keep", so this can set printedQuantity but never clear it. With
// quantity 2 and printed 2, passing 3 and nullopt gives quantity 3 and printed still 2. The two
// numbers are not compared with each other, and the item itself stays unchanged.
CartItem CartItem::copyWith(std::optional<int> newQuantity, std::optional<int> newPrintedQuantity) const
{
    CartItem copy = *this;
    if (newQuantity)
        copy.quantity = *newQuantity;
    if (newPrintedQuantity)
        copy.printedQuantity = newPrintedQuantity;
    return copy;
}

// Adds the side prices to the item's own price; modifier prices and the prices of sub-options are
// not part of the sum. An unset list of sides adds nothing.
double CartItem::unitPriceWithSides() const
{
    double unit = price;
    if (sides)
        for (const CartItemSide& side : *sides)
            unit += side.price;
    return unit;
}

// Sides count once per unit, not once per line: a price of 8.50 with sides of 1.50 and 2.00 makes
// 12.00 a unit, so a quantity of 3 gives 36.00.
double CartItem::total() const
{
    return unitPriceWithSides() * quantity;
}

Cart Cart::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Cart");
    // A cart without a status is read as "active", and toJson then writes that key out. The times
    // stay text and are not parsed here, so they are written back just as they were read.
    return {
        .id = r.requiredString("id"),
        .seatId = r.requiredString("seatId"),
        .items = r.requiredRecords<CartItem>("items"),
        .createdAt = r.requiredString("createdAt"),
        .updatedAt = r.requiredString("updatedAt"),
        .status = r.string("status", QStringLiteral("active")),
        .staffId = r.optionalString("staffId"),
        .branchId = r.optionalString("branchId"),
        .isAcceptedByKitchen = r.optionalBool("isAcceptedByKitchen"),
        .acceptedByKitchenAt = r.optionalString("acceptedByKitchenAt"),
        .isCompletedByKitchen = r.optionalBool("isCompletedByKitchen"),
        .completedByKitchenAt = r.optionalString("completedByKitchenAt"),
    };
}

json::Object Cart::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["seatId"] = seatId;
    // The items key is written even for an empty cart, because fromJson requires it.
    o["items"] = json::arrayOf(items);
    o["createdAt"] = createdAt;
    o["updatedAt"] = updatedAt;
    o["status"] = status;
    json::putIfSet(o, "staffId", staffId);
    json::putIfSet(o, "branchId", branchId);
    json::putIfSet(o, "isAcceptedByKitchen", isAcceptedByKitchen);
    json::putIfSet(o, "acceptedByKitchenAt", acceptedByKitchenAt);
    json::putIfSet(o, "isCompletedByKitchen", isCompletedByKitchen);
    json::putIfSet(o, "completedByKitchenAt", completedByKitchenAt);
    return o;
}

}  // namespace vpos
