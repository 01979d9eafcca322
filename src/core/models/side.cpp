/*
 * Reads and writes catalogue sides and their sub-options, and answers two questions about choosing
 * among them. Side reads its sub-options as nested records, so one malformed sub-option fails the
 * whole side. Optional fields stay unset when missing, and toJson() then omits their keys.
 */
#include "core/models/side.h"
#include "core/json/bounded_numbers.h"

#include "core/json/json_writer.h"

namespace vpos {

SideSubOption SideSubOption::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "SideSubOption");
    return {
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .priceModifier = r.optionalNumber("priceModifier"),
    };
}

json::Object SideSubOption::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    json::putIfSet(o, "priceModifier", priceModifier);
    return o;
}

Side Side::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Side");
    // A side must carry id, name, price and tax; the price goes through requiredAmount, the tax
    // through a plain number read.
    return {
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .price = json::requiredAmount(r, "price"),
        .tax = r.requiredNumber("tax"),
        .priceModifier = r.optionalNumber("priceModifier"),
        .subOptions = r.optionalRecords<SideSubOption>("subOptions"),
        .subOptionsSelectMode = r.optionalString("subOptionsSelectMode"),
        .subOptionsFreeQuantity = r.optionalInt("subOptionsFreeQuantity"),
        .groupName = r.optionalString("groupName"),
    };
}

json::Object Side::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    o["price"] = price;
    o["tax"] = tax;
    json::putIfSet(o, "priceModifier", priceModifier);
    // An empty list is still written, as [], which keeps it distinct from an unset one.
    if (subOptions)
        o["subOptions"] = json::arrayOf(*subOptions);
    json::putIfSet(o, "subOptionsSelectMode", subOptionsSelectMode);
    json::putIfSet(o, "subOptionsFreeQuantity", subOptionsFreeQuantity);
    json::putIfSet(o, "groupName", groupName);
    return o;
}

bool Side::isSingleSelect() const
{
    // Comparing an unset optional with a value gives false, so no separate test is needed; the
    // match is exact, and "Single" does not count.
    return subOptionsSelectMode == QStringLiteral("single");
}

bool Side::hasSubOptions() const
{
    // Unset and empty both mean no sub-options; the first test guards the access in the second.
    return subOptions && !subOptions->empty();
}

}  // namespace vpos
