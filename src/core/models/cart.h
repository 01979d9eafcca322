#pragma once
// The back end's cart of one seat and its lines. Carts arrive with a loaded cart and
// inside the map data, and go back to the back end when a cart is saved.
//
// Records are immutable values: build them with designated initialisers or read them
// with fromJson, and keep them const. toJson leaves unset optional fields out.

#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos {

// A sub-option chosen for a side.
struct CartItemSideSubOption {
    QString id;
    QString name;
    double price = 0;

    static CartItemSideSubOption fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const CartItemSideSubOption&) const = default;
};

// A side or extra chosen for a line; its price is per unit of the line (may be negative).
struct CartItemSide {
    QString id;
    QString name;
    double price = 0;
    std::optional<QString> groupId;
    std::optional<QString> groupName;
    std::optional<std::vector<CartItemSideSubOption>> subOptions;

    static CartItemSide fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const CartItemSide&) const = default;
};

// A modifier of a line. The till never creates modifiers; they come from the back end
// and are written back unchanged. They take no part in totals.
struct CartItemModifier {
    QString id;
    QString name;
    double price = 0;
    QString type;

    static CartItemModifier fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const CartItemModifier&) const = default;
};

// One line of a cart. `price` is the unit price of the product alone; each side adds its
// own price per unit.
struct CartItem {
    QString productId;
    QString productName;
    int quantity = 0;
    double price = 0;
    double tax = 0;  // VAT rate in percent
    std::optional<QString> notes;
    std::optional<std::vector<CartItemModifier>> modifiers;
    std::optional<std::vector<CartItemSide>> sides;
    std::optional<bool> orderedViaQR;
    std::optional<int> acceptedQuantity;  // units the kitchen monitor accepted
    std::optional<int> printedQuantity;   // units already on kitchen or bar tickets
    std::optional<QString> addedAt;       // when the line was added or last increased
    std::optional<QString> addedByStaffId;
    std::optional<bool> isAutoAddedDeposit;
    std::optional<QString> triggeredByProductId;  // the product line an automatic deposit belongs to
    std::optional<QString> sourceWarehouseId;     // the warehouse article of a direct sale

    static CartItem fromJson(const json::Value& value);
    json::Object toJson() const;

    // A copy with `quantity` and/or `printedQuantity` replaced; an argument left out keeps
    // the current value (so printedQuantity cannot be cleared this way).
    CartItem copyWith(std::optional<int> quantity = std::nullopt,
                      std::optional<int> printedQuantity = std::nullopt) const;

    // Price of one unit with its sides.
    double unitPriceWithSides() const;
    // (price + the sides' prices) x quantity; modifiers do not count.
    double total() const;

    bool operator==(const CartItem&) const = default;
};

// The cart document of one seat. `updatedAt` is its version: a save sends the version
// it last saw and the back end refuses a save against a newer one.
struct Cart {
    QString id;
    QString seatId;
    std::vector<CartItem> items;
    QString createdAt;
    QString updatedAt;
    QString status = QStringLiteral("active");  // "active", "checkout" or "completed"
    std::optional<QString> staffId;
    std::optional<QString> branchId;
    std::optional<bool> isAcceptedByKitchen;
    std::optional<QString> acceptedByKitchenAt;
    std::optional<bool> isCompletedByKitchen;
    std::optional<QString> completedByKitchenAt;

    static Cart fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const Cart&) const = default;
};

}  // namespace vpos
