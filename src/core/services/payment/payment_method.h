#pragma once
// A payment method of the branch as the back end lists it ("/api/pos/payments").
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace vpos {

struct PaymentMethod {
    QString id;
    QString name;
    bool isDefault = false;
    bool isCash = false;
    bool isCard = false;
    bool isDisabled = false;
    bool isSumUp = false;
    std::optional<QString> terminalProvider;  // registry id of a card terminal ("zvt", "viva", ...)
    std::optional<QString> icon;

    // Strict: "id" and "name" must be texts, the flags truth values when
    // present, "terminalProvider" and "icon" texts when present. "isTip" and
    // "isExpense" are checked as optional truth values and not kept.
    static PaymentMethod fromJson(const json::Value& value);

    // The integration that takes a payment with this method: the terminal
    // provider when set and not empty, else "sumup" for a SumUp method, else
    // none (the payment is booked by hand).
    std::optional<QString> resolvedTerminalProvider() const;

    bool operator==(const PaymentMethod&) const = default;
};

}  // namespace vpos
