/*
 * Reads and writes the selection rules of a group of sides, which refers to its sides by id only.
 */
#include "core/models/side_group.h"

#include "core/json/json_writer.h"

namespace vpos {

SideGroup SideGroup::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "SideGroup");
    // With only id and name given, the group is optional and allows zero to one side. A missing
    // "sides" becomes an empty list, so that state is not distinguished later.
    return {
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .required = r.boolean("required", false),
        .minSelect = r.integer("minSelect", 0),
        .maxSelect = r.integer("maxSelect", 1),
        .freeQuantity = r.optionalInt("freeQuantity"),
        .pricePerExtra = r.optionalNumber("pricePerExtra"),
        .sides = r.optionalStrings("sides").value_or(QStringList()),
        .position = r.optionalInt("position"),
    };
}

json::Object SideGroup::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    o["required"] = required;
    o["minSelect"] = minSelect;
    o["maxSelect"] = maxSelect;
    json::putIfSet(o, "freeQuantity", freeQuantity);
    json::putIfSet(o, "pricePerExtra", pricePerExtra);
    // Written even when empty, whereas the optional fields around it are omitted when unset.
    o["sides"] = sides;
    json::putIfSet(o, "position", position);
    return o;
}

}  // namespace vpos
