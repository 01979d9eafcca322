#pragma once
// A payment method as the orders screen reads it for a change of payment:
// its id and the name the change is sent with. The list answer must carry
// the three flags "isCash", "isCard" and "isDefault" as true or false; the
// record checks them and keeps none (the expenses screen reads the same list
// more leniently into a record of its own).
#include "core/json/json.h"

#include <QString>

namespace vpos {

struct OrderPaymentMethod {
    QString id;
    QString name;

    // Throws json::FormatError for a missing or mistyped "id", "name",
    // "isCash", "isCard" or "isDefault".
    static OrderPaymentMethod fromJson(const json::Value& value);
    bool operator==(const OrderPaymentMethod&) const = default;
};

}  // namespace vpos
