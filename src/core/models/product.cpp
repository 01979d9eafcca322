/*
 * Reads a catalogue product from JSON and writes it back in a reduced form. Side groups are read
 * as nested records, while sides stay plain ids. The hasSides flag is derived from the ids after
 * the other fields are read, and toJson() writes that flag in place of the lists.
 */
#include "core/models/product.h"
#include "core/json/bounded_numbers.h"

#include "core/json/json_writer.h"

namespace vpos {

Product Product::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Product");
    // A product's own texts: no other product has them.
    constexpr auto Own = json::RecordReader::Text::Own;
    // C++ requires designated initializers in declaration order, so a new field goes at the same
    // position here as in the struct. The false for hasSides is only a placeholder until the sides
    // are known.
    Product p{
        .id = r.requiredString("id", Own),
        .name = r.requiredString("name", Own),
        .shortLabel = r.optionalString("shortLabel", Own),
        .color = r.optionalString("color"),
        .price = json::requiredAmount(r, "price"),
        .tax = r.requiredNumber("tax"),
        .category = r.requiredString("category"),
        .isDepositArticle = r.boolean("isDepositArticle", false),
        .depositKind = r.optionalString("depositKind"),
        .depositProductId = r.optionalString("depositProductId"),
        .depositQuantity = r.optionalInt("depositQuantity"),
        .isActive = r.boolean("isActive", true),
        .hasSides = false,
        .sides = r.optionalStrings("sides"),
        .sideGroups = r.optionalRecords<SideGroup>("sideGroups"),
        .image = r.optionalString("image", Own),
        .description = r.optionalString("description"),
        .isPriceFlexible = r.boolean("isPriceFlexible", false),
    };
    // An absent list and an empty one both give false; one id is enough for true. A "hasSides" key
    // in the input is not consulted.
    p.hasSides = p.sides && !p.sides->isEmpty();
    return p;
}

json::Object Product::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    json::putOrNull(o, "shortLabel", shortLabel);
    json::putOrNull(o, "color", color);
    o["price"] = price;
    o["tax"] = tax;
    o["category"] = category;
    o["isDepositArticle"] = isDepositArticle;
    json::putOrNull(o, "depositKind", depositKind);
    json::putOrNull(o, "depositProductId", depositProductId);
    json::putOrNull(o, "depositQuantity", depositQuantity);
    o["isActive"] = isActive;
    o["hasSides"] = hasSides;
    json::putOrNull(o, "image", image);
    json::putOrNull(o, "description", description);
    o["isPriceFlexible"] = isPriceFlexible;
    return o;
}

}  // namespace vpos
