/*
 * Turns JSON into warehouse articles, categories and the catalogue that holds both. The catalogue
 * reads its two lists through readObjectElements(), which calls the element type's own fromJson(),
 * so an exception from one object ends the reading of the whole catalogue.
 */
#include "core/models/warehouse_lookup_item.h"

namespace vpos {

WarehouseLookupItem WarehouseLookupItem::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "WarehouseLookupItem");
    // Designated initializers must follow the declaration order of the struct. The fallbacks given
    // here take the place of its member defaults, so a new default for posCategory has to be set
    // in both.
    return {
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .articleNumber = r.optionalString("articleNumber"),
        .barcode = r.optionalString("barcode"),
        .sellPrice = r.requiredNumber("sellPrice"),
        .sellTax = r.requiredNumber("sellTax"),
        .stock = r.number("stock", 0),
        .unit = r.string("unit", QString()),
        .posCategory = r.string("posCategory", QStringLiteral("/category/__shop__")),
        .available = r.boolean("available", false),
    };
}

WarehouseCatalogCategory WarehouseCatalogCategory::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "WarehouseCatalogCategory");
    return {
        .id = r.requiredString("id"),
        .name = r.string("name", QStringLiteral("Sonstige")),
    };
}

WarehouseCatalog WarehouseCatalog::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "WarehouseCatalog");
    WarehouseCatalog catalog;
    if (const auto categories = r.optionalArray("categories"))
        catalog.categories = readObjectElements<WarehouseCatalogCategory>(*categories);
    if (const auto items = r.optionalArray("items"))
        catalog.items = readObjectElements<WarehouseLookupItem>(*items);
    return catalog;
}

}  // namespace vpos
