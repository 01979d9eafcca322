/*
 * Reads a payment method from JSON, rejecting a record with missing or mistyped fields.
 */
#include "features/orders/models/order_payment_method.h"

namespace vpos {

OrderPaymentMethod OrderPaymentMethod::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "OrderPaymentMethod");
    OrderPaymentMethod method{.id = r.requiredString("id"), .name = r.requiredString("name")};
    // The flags are only checked; their values do not reach the result.
    r.checkRequired("isCash", json::Kind::Bool);
    r.checkRequired("isCard", json::Kind::Bool);
    r.checkRequired("isDefault", json::Kind::Bool);
    return method;
}

}  // namespace vpos
