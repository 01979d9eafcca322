/*
 * Reads a section of a branch from JSON and writes it back.
 */
#include "core/models/section.h"

#include "core/json/json_writer.h"

namespace vpos {

Section Section::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Section");
    // Every key may be missing: texts fall back to empty and the section counts as active, while
    // the last three fields stay unset.
    return {
        .id = r.string("id", QString()),
        .name = r.string("name", QString()),
        .shortcut = r.string("shortcut", QString()),
        .branch = r.string("branch", QString()),
        .active = r.boolean("active", true),
        .roomGroup = r.optionalString("roomGroup"),
        .roomGroupName = r.optionalString("roomGroupName"),
        .color = r.optionalString("color"),
    };
}

json::Object Section::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    o["shortcut"] = shortcut;
    o["branch"] = branch;
    o["active"] = active;
    // Left out when unset, unlike the keys above, which are written even when empty.
    json::putIfSet(o, "roomGroup", roomGroup);
    json::putIfSet(o, "roomGroupName", roomGroupName);
    json::putIfSet(o, "color", color);
    return o;
}

}  // namespace vpos
