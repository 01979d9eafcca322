/*
 * Reads a category from JSON and writes it back under the same seven keys, so a key added to one
 * direction belongs in the other.
 */
#include "core/models/category.h"

#include "core/json/json_writer.h"

namespace vpos {

Category Category::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Category");
    // A missing position reads as 0 and a missing isActive as true; toJson then writes both out as
    // real values.
    return {
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .icon = r.optionalString("icon"),
        .color = r.optionalString("color"),
        .position = r.integer("position", 0),
        .isActive = r.boolean("isActive", true),
        .defaultCourseSequenceId = r.optionalString("defaultCourseSequenceId"),
    };
}

json::Object Category::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    json::putOrNull(o, "icon", icon);
    json::putOrNull(o, "color", color);
    o["position"] = position;
    o["isActive"] = isActive;
    json::putOrNull(o, "defaultCourseSequenceId", defaultCourseSequenceId);
    return o;
}

}  // namespace vpos
