/*
 * Converts a branch to and from JSON; only id and name are required, while the other fields fall
 * back to empty text or false.
 */
#include "core/models/branch.h"

#include "core/json/json_writer.h"

namespace vpos {

Branch Branch::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Branch");
    return {
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .address = r.string("address", QString()),
        .zip = r.string("zip", QString()),
        .city = r.string("city", QString()),
        .isDefault = r.boolean("isDefault", false),
        .isStorage = r.boolean("isStorage", false),
        .isKioskMode = r.boolean("isKioskMode", false),
    };
}

// Defaults are written out too, so a branch read from just id and name comes back with all eight
// keys.
json::Object Branch::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    o["address"] = address;
    o["zip"] = zip;
    o["city"] = city;
    o["isDefault"] = isDefault;
    o["isStorage"] = isStorage;
    o["isKioskMode"] = isKioskMode;
    return o;
}

}  // namespace vpos
