#pragma once
// What a due pre-order prints: the kitchen or bar ticket of one slot and the
// order receipt of the whole pre-order, as the layouts of the receipt printer
// take them. Pure functions; the auto-print controller sends the results.
#include "core/models/pre_order_due.h"
#include "core/services/printing/layouts.h"
#include "core/services/printing/receipt_records.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vpos::pre_order_print {

// The table line of ticket and receipt, first that applies: "Booking
// <externalId>", "Kunde <last segment of customerId, at most 8 characters>",
// "Tisch <last segment of seatId>", "Vorbestellung".
QString headerLineFor(const DuePreOrder& preOrder);

// "Für 09:05": the scheduled time in the till's local time; none when the
// pre-order has no time or one that is no ISO-8601 time stamp.
std::optional<QString> scheduledLabelFor(const DuePreOrder& preOrder);

// "V-" and the last segment of the id, at most 8 characters of it.
QString receiptNumberFor(const QString& preOrderId);

// "KÜCHE — VORBESTELLUNG" or "THEKE — VORBESTELLUNG" (only logged by the ticket).
QString slotTitle(PreOrderPrintSlot slot);

// One ticket of a slot.
struct SlotTicket {
    std::vector<ReceiptItem> items;  // sides as modifiers; no tax rate
    QString staffName;               // the scheduled label, or "Auto-Druck"
    QString tableName;               // the header line
    QString title;
};
SlotTicket slotTicket(const DuePreOrder& preOrder, const DueSlot& slot);

// The order receipt of a pre-order: the items of all its slots, slot after
// slot, each line's gross with its sides and the VAT contained in it, added
// up in cents. None when the pre-order has no items.
std::optional<ReceiptData> orderReceipt(const DuePreOrder& preOrder, const DueBranch& branch, const QDateTime& dateTime);

}  // namespace vpos::pre_order_print
