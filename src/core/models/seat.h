#pragma once
// A table or seat of a branch. The map data also carries pseudo seats for pre-orders,
// customers and special bookings; the pre-order fields are set on those of pre-orders.

#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos {

struct Seat {
    QString id;
    QString name;
    bool active = true;
    QString section;  // id of the seat's section
    std::optional<int> position;
    // Placement on the floor plan.
    std::optional<double> x;
    std::optional<double> y;
    std::optional<QString> shape;
    std::optional<QString> size;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> rotation;
    // Pre-order pseudo seats.
    std::optional<QString> preOrderId;
    std::optional<QString> preOrderStatus;
    std::optional<QString> preOrderScheduledFor;
    std::optional<int> preOrderItemCount;
    std::optional<std::vector<json::Value>> preOrderItems;  // JSON objects, read key by key
    std::optional<QString> preOrderNotes;
    std::optional<QString> preOrderCustomerId;
    std::optional<QString> preOrderSeatId;
    std::optional<QString> preOrderCreatedAt;

    // Also checks the special-order keys a seat may carry (not kept).
    static Seat fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const Seat&) const = default;
};

}  // namespace vpos
