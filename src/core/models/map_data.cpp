/*
 * Reads a branch's table map from JSON and, when the map is destroyed, walks the whole tree of
 * records to hand their texts to one json::TextRelease. The walk is a set of releaseTexts
 * overloads, one for each record kind, plus two templates that step through plain and optional
 * lists. Overloads and templates call each other, so carts lead on to items, sides and
 * sub-options. The order of declarations matters for this to compile.
 */
#include "core/models/map_data.h"

namespace vpos {

MapData MapData::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "MapData");
    // Filled by assignment because the constructors declared in MapData keep it from being an
    // aggregate, which rules out designated initialisers.
    MapData map;
    map.branch = r.requiredRecord<Branch>("branch");
    map.sections = r.requiredRecords<Section>("sections");
    map.seats = r.requiredRecords<Seat>("seats");
    map.carts = r.requiredRecords<Cart>("carts");
    // A map without staff or floor-plan lines is still valid and gets empty lists; the four keys
    // above must be present.
    map.staff = r.optionalRecords<Staff>("staff").value_or(std::vector<Staff>());
    map.floorPlanLines = r.optionalRecords<FloorPlanLine>("floorPlanLines").value_or(std::vector<FloorPlanLine>());
    return map;
}

namespace {

// The texts of each kind of record, in the order they lie in it. A text not
// named here is let go by its record's destructor as usual.
void releaseTexts(json::TextRelease& release, Branch& branch)
{
    release(branch.id);
    release(branch.name);
    release(branch.address);
    release(branch.zip);
    release(branch.city);
}

void releaseTexts(json::TextRelease& release, Section& section)
{
    release(section.id);
    release(section.name);
    release(section.shortcut);
    release(section.branch);
    release(section.roomGroup);
    release(section.roomGroupName);
    release(section.color);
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

void releaseTexts(json::TextRelease& release, CartItemSideSubOption& option)
{
    release(option.id);
    release(option.name);
}

void releaseTexts(json::TextRelease& release, CartItemModifier& modifier)
{
    release(modifier.id);
    release(modifier.name);
    release(modifier.type);
}

void releaseTexts(json::TextRelease& release, Staff& member)
{
    release(member.id);
    release(member.firstName);
    release(member.lastName);
}

void releaseTexts(json::TextRelease& release, FloorPlanLine& line)
{
    release(line.id);
    release(line.roomGroup);
    release(line.color);
    release(line.label);
}

// Records that hold lists of records, for the lists below.
void releaseTexts(json::TextRelease& release, CartItemSide& side);
void releaseTexts(json::TextRelease& release, CartItem& item);
void releaseTexts(json::TextRelease& release, Cart& cart);

// The call in the loop finds only overloads declared above this template: argument-dependent
// lookup searches vpos but not the unnamed namespace inside it. A new record kind therefore needs
// its overload, or at least a declaration, before this point.
template <class Record>
void releaseTexts(json::TextRelease& release, std::vector<Record>& records)
{
    for (Record& record : records)
        releaseTexts(release, record);
}

// An unset list has no texts and is passed over; a set one goes to the template above.
template <class Record>
void releaseTexts(json::TextRelease& release, std::optional<std::vector<Record>>& records)
{
    if (records)
        releaseTexts(release, *records);
}

void releaseTexts(json::TextRelease& release, CartItemSide& side)
{
    release(side.id);
    release(side.name);
    release(side.groupId);
    release(side.groupName);
    releaseTexts(release, side.subOptions);
}

// Nested lists are walked at their place between the line's own texts. A line with two modifiers
// and one side with three sub-options makes 3 + 2 x 3 + (4 + 3 x 2) + 4 = 23 release calls.
void releaseTexts(json::TextRelease& release, CartItem& item)
{
    release(item.productId);
    release(item.productName);
    release(item.notes);
    releaseTexts(release, item.modifiers);
    releaseTexts(release, item.sides);
    release(item.addedAt);
    release(item.addedByStaffId);
    release(item.triggeredByProductId);
    release(item.sourceWarehouseId);
}

void releaseTexts(json::TextRelease& release, Cart& cart)
{
    release(cart.id);
    release(cart.seatId);
    releaseTexts(release, cart.items);
    release(cart.createdAt);
    release(cart.updatedAt);
    release(cart.status);
    release(cart.staffId);
    release(cart.branchId);
    release(cart.acceptedByKitchenAt);
    release(cart.completedByKitchenAt);
}

}  // namespace

// Runs for moved-from maps too; a list that was moved away is empty, so its loop does nothing.
MapData::~MapData()
{
    // A local of the destructor body, so it is gone before the members' own destructors run; the
    // records it works on still exist for its whole life.
    json::TextRelease release;
    releaseTexts(release, branch);
    releaseTexts(release, sections);
    releaseTexts(release, seats);
    releaseTexts(release, carts);
    releaseTexts(release, staff);
    releaseTexts(release, floorPlanLines);
}

}  // namespace vpos
