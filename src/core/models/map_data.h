#pragma once
// One branch's table map as the map-data answer gives it: the branch, its sections and
// seats (pseudo ones included), the open carts, the staff and the floor-plan lines.

#include "core/json/json.h"
#include "core/models/branch.h"
#include "core/models/cart.h"
#include "core/models/floor_plan_line.h"
#include "core/models/seat.h"
#include "core/models/section.h"
#include "core/models/staff.h"

#include <vector>

namespace vpos {

struct MapData {
    MapData() = default;
    MapData(const MapData&) = default;
    MapData(MapData&&) noexcept = default;
    MapData& operator=(const MapData&) = default;
    MapData& operator=(MapData&&) noexcept = default;
    // A refresh lets go of a whole map of records: their texts are given
    // back block by block (json::TextRelease), not one by one.
    ~MapData();

    Branch branch;
    std::vector<Section> sections;
    std::vector<Seat> seats;  // in map order
    std::vector<Cart> carts;
    std::vector<Staff> staff;
    std::vector<FloorPlanLine> floorPlanLines;

    static MapData fromJson(const json::Value& value);
    bool operator==(const MapData&) const = default;
};

}  // namespace vpos
