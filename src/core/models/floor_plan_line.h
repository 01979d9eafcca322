#pragma once
// A line drawn on the floor plan of a room group, in the floor plan's units.

#include "core/json/json.h"

#include <QString>

#include <optional>

namespace vpos {

struct FloorPlanLine {
    QString id;
    QString roomGroup;
    double startX = 0;
    double startY = 0;
    double endX = 0;
    double endY = 0;
    std::optional<QString> color;
    std::optional<double> thickness;
    std::optional<QString> label;

    static FloorPlanLine fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const FloorPlanLine&) const = default;
};

}  // namespace vpos
