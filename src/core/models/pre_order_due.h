#pragma once
// The back end's list of a branch's pre-orders that are due for printing now
// (GET /api/pos/pre-orders/due), read once into plain values.
//
// Reading is strict where a wrong type would mean the answer is not what the
// till thinks it is ("disabled" not a flag, "items" not a list, a text field
// holding a number), and forgiving where the back end may leave things out
// (missing keys take their defaults; list entries that are not objects are
// passed over). A pre-order whose own record is malformed does not take the
// others down with it: it is left out and named in `skipped`, so the others of
// the answer still reach the kitchen.
#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos {

// Where a slot is produced; "kitchen" and "bar" on the wire.
enum class PreOrderPrintSlot { kitchen, bar };

// Exactly "bar" is the bar; any other text, null or nothing is the kitchen.
PreOrderPrintSlot preOrderPrintSlotFromJson(const std::optional<QString>& text);
QString preOrderPrintSlotText(PreOrderPrintSlot slot);

struct DueItemSide {
    QString id;
    QString name;
    double price = 0;  // euro, per unit of the item

    static DueItemSide fromJson(const json::Value& value);
    bool operator==(const DueItemSide&) const = default;
};

struct DueItem {
    QString productId;  // required
    QString productName;
    int quantity = 1;   // a fraction is cut toward zero
    double price = 0;   // euro per unit, without sides
    double tax = 10;    // VAT rate in percent
    std::optional<QString> notes;
    std::vector<DueItemSide> sides;

    static DueItem fromJson(const json::Value& value);
    bool operator==(const DueItem&) const = default;
};

struct DueSlot {
    PreOrderPrintSlot slot = PreOrderPrintSlot::kitchen;
    std::vector<DueItem> items;

    // Also checks "printerId" (optional text), which is not kept.
    static DueSlot fromJson(const json::Value& value);
    bool operator==(const DueSlot&) const = default;
};

// One entry of "items": {"preOrder": {...}, "slots": [...]}.
struct DuePreOrder {
    QString id;  // as the back end gives it; empty when it gives none
    std::optional<QString> scheduledFor;  // ISO-8601
    std::optional<QString> notes;
    std::optional<QString> seatId;
    std::optional<QString> customerId;
    std::optional<QString> externalId;  // the booking reference of an outside booking system
    std::vector<DueSlot> slots;

    static DuePreOrder fromJson(const json::Value& value);
    bool operator==(const DuePreOrder&) const = default;
};

// The branch head of the order receipt. Absent or null keys are empty texts.
struct DueBranch {
    QString id;
    QString name;
    QString address;
    QString zip;
    QString city;
    QString phone;
    QString vatNo;

    // Also checks "country", "mail" and "url" (optional texts), which are not kept.
    static DueBranch fromJson(const json::Value& value);
    // Trimmed zip and city, joined by a blank when both are there.
    QString cityLine() const;
    bool operator==(const DueBranch&) const = default;
};

// A pre-order left out of an answer because its record is malformed.
struct SkippedPreOrder {
    QString id;      // as far as it could be read; empty when not
    QString reason;  // the reading failure, for the log
    bool operator==(const SkippedPreOrder&) const = default;
};

struct DueResponse {
    std::vector<DuePreOrder> items;
    bool disabled = false;           // the back end has switched the printing off for the branch
    std::optional<DueBranch> branch; // none also when "branch" is not an object
    std::vector<SkippedPreOrder> skipped;

    // Also checks "branchId" (optional text) and "leadMinutes" (optional
    // number), which are not kept. Throws json::FormatError for an answer
    // that is malformed as a whole.
    static DueResponse fromJson(const json::Value& value);
    bool operator==(const DueResponse&) const = default;
};

}  // namespace vpos
