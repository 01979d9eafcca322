#pragma once
// The booking log of a seat: what was added, removed, sent, moved and paid, by whom.

#include "core/json/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vpos {

// The kind of a booking-log entry. Wire strings: "item-added", "item-removed",
// "item-quantity-changed", "item-sent-to-kitchen", "cart-created", "cart-cleared",
// "cart-transferred", "cart-transferred-out", "cart-transferred-in", "cart-paid".
class BonierAction {
public:
    enum Value {
        itemAdded,
        itemRemoved,
        itemQuantityChanged,
        itemSentToKitchen,
        cartCreated,
        cartCleared,
        cartTransferred,
        cartTransferredOut,
        cartTransferredIn,
        cartPaid,
    };

    constexpr BonierAction(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Exact match with a wire string (case and all); anything else throws
    // json::FormatError with the text "Unknown BonierAction: " followed by `text`.
    static BonierAction fromString(const QString& text);

    // "BonierAction." followed by the value's name ("BonierAction.cartPaid").
    QString toString() const;

private:
    Value m_value;
};

// A side of a booking-log item; its object must also carry "name" and "price".
struct BonierItemSide {
    QString id;

    static BonierItemSide fromJson(const json::Value& value);
    bool operator==(const BonierItemSide&) const = default;
};

struct BonierEntryItem {
    QString productId;
    QString productName;
    int quantity = 0;
    double price = 0;
    std::optional<std::vector<BonierItemSide>> sides;
    std::optional<QString> notes;

    static BonierEntryItem fromJson(const json::Value& value);
    bool operator==(const BonierEntryItem&) const = default;
};

// Details of an entry: the seats of a transfer. The object may also carry
// "previousQuantity", "newQuantity" (integers), "printedToKitchen" and "printedToBar"
// (flags), which are checked and not kept.
struct BonierMetadata {
    std::optional<QString> fromSeatId;
    std::optional<QString> toSeatId;

    static BonierMetadata fromJson(const json::Value& value);
    bool operator==(const BonierMetadata&) const = default;
};

struct BonierEntry {
    QString id;
    QString cartId;
    QString seatId;
    QDateTime timestamp;  // as sent: UTC when the text says so, else local time
    QString staffName;
    BonierAction action = BonierAction::itemAdded;
    std::vector<BonierEntryItem> items;
    std::optional<BonierMetadata> metadata;

    // Also checks "staffId" (required text, not kept). An unparsable timestamp or an
    // unknown action fails the read.
    static BonierEntry fromJson(const json::Value& value);
    bool operator==(const BonierEntry&) const = default;
};

}  // namespace vpos
