/*
 * Reads a floor-plan line from JSON and writes it back, keeping an unset colour, thickness or
 * label apart from a set one.
 */
#include "core/models/floor_plan_line.h"

#include "core/json/json_writer.h"

namespace vpos {

FloorPlanLine FloorPlanLine::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "FloorPlanLine");
    // All four coordinates must be present, so an incomplete line is refused instead of starting
    // or ending at 0.
    return {
        .id = r.requiredString("id"),
        .roomGroup = r.requiredString("roomGroup"),
        .startX = r.requiredNumber("startX"),
        .startY = r.requiredNumber("startY"),
        .endX = r.requiredNumber("endX"),
        .endY = r.requiredNumber("endY"),
        .color = r.optionalString("color"),
        .thickness = r.optionalNumber("thickness"),
        .label = r.optionalString("label"),
    };
}

json::Object FloorPlanLine::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["roomGroup"] = roomGroup;
    o["startX"] = startX;
    o["startY"] = startY;
    o["endX"] = endX;
    o["endY"] = endY;
    // An unset value leaves no key behind, not a null.
    json::putIfSet(o, "color", color);
    json::putIfSet(o, "thickness", thickness);
    json::putIfSet(o, "label", label);
    return o;
}

}  // namespace vpos
