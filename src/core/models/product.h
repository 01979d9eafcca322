#pragma once
// One product of the catalogue.

#include "core/json/json.h"
#include "core/models/side_group.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vpos {

struct Product {
    QString id;
    QString name;
    std::optional<QString> shortLabel;  // shown on product tiles instead of the name
    std::optional<QString> color;       // "#RRGGBB"
    double price = 0;
    double tax = 0;     // VAT rate in percent
    QString category;   // id of the product's category
    bool isDepositArticle = false;
    std::optional<QString> depositKind;       // "deposit" or "return"
    std::optional<QString> depositProductId;  // deposit the till adds with this product
    std::optional<int> depositQuantity;       // units of it per unit (1 when unset)
    bool isActive = true;
    bool hasSides = false;               // read: the answer's "sides" is a non-empty array
    std::optional<QStringList> sides;    // ids of catalogue sides
    std::optional<std::vector<SideGroup>> sideGroups;
    std::optional<QString> image;
    std::optional<QString> description;
    bool isPriceFlexible = false;        // price entered at the time of sale

    static Product fromJson(const json::Value& value);
    // Every key but "sides" and "sideGroups", null for unset ones.
    json::Object toJson() const;

    bool operator==(const Product&) const = default;
};

}  // namespace vpos
