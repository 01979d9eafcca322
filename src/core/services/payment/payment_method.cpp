/*
 * Reads a payment method from its JSON record and decides which terminal integration takes its
 * payments.
 */
#include "core/services/payment/payment_method.h"

namespace vpos {

PaymentMethod PaymentMethod::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "PaymentMethod");
    PaymentMethod method{
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .isDefault = r.boolean("isDefault", false),
        .isCash = r.boolean("isCash", false),
        .isCard = r.boolean("isCard", false),
        .isDisabled = r.boolean("isDisabled", false),
        .isSumUp = r.boolean("isSumUp", false),
        .terminalProvider = r.optionalString("terminalProvider"),
        .icon = r.optionalString("icon"),
    };
    // Neither value is stored, yet a wrong type in one of them still rejects the whole method.
    r.checkOptional("isTip", json::Kind::Bool);
    r.checkOptional("isExpense", json::Kind::Bool);
    return method;
}

std::optional<QString> PaymentMethod::resolvedTerminalProvider() const
{
    // An explicit provider wins over the flag: "zvt" with isSumUp set gives "zvt", while an empty
    // text with isSumUp set falls through to "sumup".
    if (terminalProvider && !terminalProvider->isEmpty())
        return terminalProvider;
    if (isSumUp)
        return QStringLiteral("sumup");
    return std::nullopt;
}

}  // namespace vpos
