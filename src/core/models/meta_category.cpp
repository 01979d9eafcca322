/*
 * Reads a group of categories from JSON and writes it back under the same seven keys, which must
 * stay alike in both directions.
 */
#include "core/models/meta_category.h"

#include "core/json/json_writer.h"

namespace vpos {

MetaCategory MetaCategory::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "MetaCategory");
    // The list of category ids must be present, while position and isActive fall back to 0 and
    // true.
    return {
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .icon = r.optionalString("icon"),
        .color = r.optionalString("color"),
        .categoryIds = r.requiredStrings("categoryIds"),
        .position = r.integer("position", 0),
        .isActive = r.boolean("isActive", true),
    };
}

json::Object MetaCategory::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    json::putOrNull(o, "icon", icon);
    json::putOrNull(o, "color", color);
    // Written in list order, since that order is part of the data.
    o["categoryIds"] = categoryIds;
    o["position"] = position;
    o["isActive"] = isActive;
    return o;
}

}  // namespace vpos
