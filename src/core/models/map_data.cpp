#include "core/models/map_data.h"

namespace vpos {

MapData MapData::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "MapData");
    MapData map;
    map.branch = r.requiredRecord<Branch>("branch");
    map.sections = r.requiredRecords<Section>("sections");
    map.seats = r.requiredRecords<Seat>("seats");
    map.carts = r.requiredRecords<Cart>("carts");
    map.staff = r.optionalRecords<Staff>("staff").value_or(std::vector<Staff>());
    map.floorPlanLines = r.optionalRecords<FloorPlanLine>("floorPlanLines").value_or(std::vector<FloorPlanLine>());
    return map;
}

namespace {

// The texts of each kind of record, in the order they lie in it. A text not
// named here is let go by its record's destructor as usual.
void releaseTexts(json::TextRelease& release, CartItemSide& side)
{
    release(side.id);
    release(side.name);
    release(side.groupId);
    release(side.groupName);
    if (side.subOptions) {
        for (CartItemSideSubOption& option : *side.subOptions) {
            release(option.id);
            release(option.name);
        }
    }
}

void releaseTexts(json::TextRelease& release, CartItem& item)
{
    release(item.productId);
    release(item.productName);
    release(item.notes);
    if (item.modifiers) {
        for (CartItemModifier& modifier : *item.modifiers) {
            release(modifier.id);
            release(modifier.name);
            release(modifier.type);
        }
    }
    if (item.sides) {
        for (CartItemSide& side : *item.sides)
            releaseTexts(release, side);
    }
    release(item.addedAt);
    release(item.addedByStaffId);
    release(item.triggeredByProductId);
    release(item.sourceWarehouseId);
}

void releaseTexts(json::TextRelease& release, Cart& cart)
{
    release(cart.id);
    release(cart.seatId);
    for (CartItem& item : cart.items)
        releaseTexts(release, item);
    release(cart.createdAt);
    release(cart.updatedAt);
    release(cart.status);
    release(cart.staffId);
    release(cart.branchId);
    release(cart.acceptedByKitchenAt);
    release(cart.completedByKitchenAt);
}

void releaseTexts(json::TextRelease& release, Seat& seat)
{
    release(seat.id);
    release(seat.name);
    release(seat.section);
    release(seat.shape);
    release(seat.size);
    release(seat.preOrderId);
    release(seat.preOrderStatus);
    release(seat.preOrderScheduledFor);
    release(seat.preOrderNotes);
    release(seat.preOrderCustomerId);
    release(seat.preOrderSeatId);
    release(seat.preOrderCreatedAt);
}

}  // namespace

MapData::~MapData()
{
    json::TextRelease release;
    release(branch.id);
    release(branch.name);
    release(branch.address);
    release(branch.zip);
    release(branch.city);
    for (Section& section : sections) {
        release(section.id);
        release(section.name);
        release(section.shortcut);
        release(section.branch);
        release(section.roomGroup);
        release(section.roomGroupName);
        release(section.color);
    }
    for (Seat& seat : seats)
        releaseTexts(release, seat);
    for (Cart& cart : carts)
        releaseTexts(release, cart);
    for (Staff& member : staff) {
        release(member.id);
        release(member.firstName);
        release(member.lastName);
    }
    for (FloorPlanLine& line : floorPlanLines) {
        release(line.id);
        release(line.roomGroup);
        release(line.color);
        release(line.label);
    }
}

}  // namespace vpos
