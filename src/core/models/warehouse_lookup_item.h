#pragma once
// Articles of the warehouse (ERP) as order entry finds them by search or
// barcode, and the warehouse catalogue of the direct sale.

#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos {

struct WarehouseLookupItem {
    QString id;
    QString name;
    std::optional<QString> articleNumber;
    std::optional<QString> barcode;
    double sellPrice = 0;
    double sellTax = 0;  // VAT rate in percent
    double stock = 0;
    QString unit;
    QString posCategory = QStringLiteral("/category/__shop__");
    bool available = false;

    static WarehouseLookupItem fromJson(const json::Value& value);
    bool operator==(const WarehouseLookupItem&) const = default;
};

struct WarehouseCatalogCategory {
    QString id;
    QString name = QStringLiteral("Sonstige");

    static WarehouseCatalogCategory fromJson(const json::Value& value);
    bool operator==(const WarehouseCatalogCategory&) const = default;
};

struct WarehouseCatalog {
    std::vector<WarehouseCatalogCategory> categories;
    std::vector<WarehouseLookupItem> items;

    // "categories" and "items" are optional arrays (absent or null: empty);
    // elements that are not objects are skipped, the others read strictly.
    static WarehouseCatalog fromJson(const json::Value& value);
    bool operator==(const WarehouseCatalog&) const = default;
};

// The elements of `array` that are objects, each read with T::fromJson, in order.
template <class T>
std::vector<T> readObjectElements(const json::Value& array)
{
    std::vector<T> result;
    for (const json::Value& element : array.items()) {
        if (element.isObject())
            result.push_back(T::fromJson(element));
    }
    return result;
}

}  // namespace vpos
