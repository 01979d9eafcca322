/*
 * Reads a seat with its floor-plan placement and pre-order fields, and writes it back without the
 * keys that are unset. Reading also checks the types of special-order keys that it then drops, so
 * a malformed one fails the seat although nothing keeps its value. Pre-order items stay raw JSON
 * objects: a shared helper filters and checks them on reading, and toJson() copies them into a new
 * array.
 */
#include "core/models/seat.h"

#include "core/json/json_writer.h"

namespace vpos {

namespace {

// An optional array whose null elements are skipped and whose other elements must be
// objects.
std::optional<std::vector<json::Value>> objectsSkippingNulls(const json::RecordReader& r, const char* key)
{
    // Unset is kept apart from empty: no array gives nullopt, while an array holding only nulls
    // gives an empty vector.
    const auto array = r.optionalArray(key);
    if (!array)
        return std::nullopt;
    std::vector<json::Value> result;
    result.reserve(array->size());
    int index = 0;
    for (const json::Value& element : array->items()) {
        // Null is dropped silently and any other non-object fails the record under this key. For
        // [null, {...}, 3] the message names element 2, as the index counts the null as well.
        if (element.isObject())
            result.push_back(element);
        else if (!element.isNull())
            r.fail(key, QStringLiteral("Element %1: Objekt erwartet, %2 erhalten").arg(index).arg(json::kindName(element.kind())));
        ++index;
    }
    return result;
}

}  // namespace

Seat Seat::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Seat");
    // No key is mandatory here: missing texts become empty, a missing active flag means active,
    // and the remaining fields stay unset. A present value of the wrong type still fails.
    Seat seat{
        .id = r.string("id", QString()),
        .name = r.string("name", QString()),
        .active = r.boolean("active", true),
        .section = r.string("section", QString()),
        .position = r.optionalInt("position"),
        .x = r.optionalNumber("x"),
        .y = r.optionalNumber("y"),
        .shape = r.optionalString("shape"),
        .size = r.optionalString("size"),
        .width = r.optionalNumber("width"),
        .height = r.optionalNumber("height"),
        .rotation = r.optionalNumber("rotation"),
        .preOrderId = r.optionalString("preOrderId"),
        .preOrderStatus = r.optionalString("preOrderStatus"),
        .preOrderScheduledFor = r.optionalString("preOrderScheduledFor"),
        .preOrderItemCount = r.optionalInt("preOrderItemCount"),
        .preOrderItems = objectsSkippingNulls(r, "preOrderItems"),
        .preOrderNotes = r.optionalString("preOrderNotes"),
        .preOrderCustomerId = r.optionalString("preOrderCustomerId"),
        .preOrderSeatId = r.optionalString("preOrderSeatId"),
        .preOrderCreatedAt = r.optionalString("preOrderCreatedAt"),
    };
    // Special-order pseudo seats: validated, not kept.
    r.checkOptional("specialOrderId", json::Kind::String);
    r.checkOptional("specialOrderType", json::Kind::String);
    r.checkOptional("specialOrderTypeLabel", json::Kind::String);
    r.checkOptional("specialOrderStaffName", json::Kind::String);
    r.checkOptional("specialOrderTotalFormatted", json::Kind::String);
    r.checkOptional("specialOrderCreatedAt", json::Kind::String);
    r.checkOptional("specialOrderItemCount", json::Kind::Int);
    r.checkOptional("specialOrderTotal", json::Kind::Double);
    // Called only for its checks; the returned list is discarded on purpose, and removing the call
    // would let malformed items through.
    objectsSkippingNulls(r, "specialOrderItems");
    r.checkOptional("isReadOnly", json::Kind::Bool);
    return seat;
}

json::Object Seat::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    o["active"] = active;
    o["section"] = section;
    // From here on an unset value leaves its key out instead of writing null, so a reader sees it
    // as absent.
    json::putIfSet(o, "position", position);
    json::putIfSet(o, "x", x);
    json::putIfSet(o, "y", y);
    json::putIfSet(o, "shape", shape);
    json::putIfSet(o, "size", size);
    json::putIfSet(o, "width", width);
    json::putIfSet(o, "height", height);
    json::putIfSet(o, "rotation", rotation);
    json::putIfSet(o, "preOrderId", preOrderId);
    json::putIfSet(o, "preOrderStatus", preOrderStatus);
    json::putIfSet(o, "preOrderScheduledFor", preOrderScheduledFor);
    json::putIfSet(o, "preOrderItemCount", preOrderItemCount);
    // A set but empty list is written as [], an unset one not at all. Nulls dropped while reading
    // do not come back, so [null, {...}] is written with one element.
    if (preOrderItems) {
        json::Object items = json::array();
        for (const json::Value& item : *preOrderItems)
            items.push_back(item.toObject());
        // The array is moved into the object because it is not used again after this.
        o["preOrderItems"] = std::move(items);
    }
    json::putIfSet(o, "preOrderNotes", preOrderNotes);
    json::putIfSet(o, "preOrderCustomerId", preOrderCustomerId);
    json::putIfSet(o, "preOrderSeatId", preOrderSeatId);
    json::putIfSet(o, "preOrderCreatedAt", preOrderCreatedAt);
    return o;
}

}  // namespace vpos
