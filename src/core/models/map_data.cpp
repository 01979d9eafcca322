#include "core/models/map_data.h"

namespace vpos {

MapData MapData::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "MapData");
    return {
        .branch = r.requiredRecord<Branch>("branch"),
        .sections = r.requiredRecords<Section>("sections"),
        .seats = r.requiredRecords<Seat>("seats"),
        .carts = r.requiredRecords<Cart>("carts"),
        .staff = r.optionalRecords<Staff>("staff").value_or(std::vector<Staff>()),
        .floorPlanLines = r.optionalRecords<FloorPlanLine>("floorPlanLines").value_or(std::vector<FloorPlanLine>()),
    };
}

}  // namespace vpos
