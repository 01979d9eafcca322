/*
 * Turns one due pre-order into print records without sending anything. slotTicket serves one slot
 * and orderReceipt the whole pre-order; both take their table line from headerLineFor and their
 * staff line from scheduledLabelFor, so ticket and receipt of one pre-order name it alike. Money
 * is added up in whole cents and goes back to euros only when it is stored in the receipt.
 */
#include "core/services/pre_order_prints.h"

#include "core/models/date_time.h"

#include <cmath>

namespace vpos::pre_order_print {

namespace {

// An id without a slash comes back whole, and one that ends in a slash gives an empty text.
QString lastSegment(const QString& id)
{
    return id.section(QLatin1Char('/'), -1);
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Rounds instead of cutting off, because a product such as 0.29 * 100 lies just below 29 in binary
// and would otherwise lose a cent.
qint64 cents(double euros)
{
    return std::llround(euros * 100.0);
}

// An item without sides gets no list at all rather than an empty one.
std::optional<std::vector<ReceiptSide>> sidesOf(const DueItem& item)
{
    if (item.sides.empty())
        return std::nullopt;
    std::vector<ReceiptSide> sides;
    sides.reserve(item.sides.size());
    for (const DueItemSide& side : item.sides)
        sides.push_back({side.name, side.price});
    return sides;
}

}  // namespace

// An empty text counts as missing, so the search goes on to the next field. A seat id keeps its
// whole last segment; only the customer's is cut to 8 characters.
QString headerLineFor(const DuePreOrder& preOrder)
{
    if (hasText(preOrder.externalId))
        return QStringLiteral("Booking ") + *preOrder.externalId;
    if (hasText(preOrder.customerId))
        return QStringLiteral("Kunde ") + lastSegment(*preOrder.customerId).left(8);
    if (hasText(preOrder.seatId))
        return QStringLiteral("Tisch ") + lastSegment(*preOrder.seatId);
    return QStringLiteral("Vorbestellung");
}

std::optional<QString> scheduledLabelFor(const DuePreOrder& preOrder)
{
    if (!hasText(preOrder.scheduledFor))
        return std::nullopt;
    const std::optional<QDateTime> at = parseIsoDateTime(*preOrder.scheduledFor);
    if (!at || !at->isValid())
        return std::nullopt;
    return QStringLiteral("Für ") + at->toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString receiptNumberFor(const QString& preOrderId)
{
    return QStringLiteral("V-") + lastSegment(preOrderId).left(8);
}

QString slotTitle(PreOrderPrintSlot slot)
{
    return slot == PreOrderPrintSlot::bar ? QStringLiteral("THEKE — VORBESTELLUNG") : QStringLiteral("KÜCHE — VORBESTELLUNG");
}

SlotTicket slotTicket(const DuePreOrder& preOrder, const DueSlot& slot)
{
    // The fields must stand in the order in which SlotTicket declares them, as C++ demands of
    // designated initialisers.
    SlotTicket ticket{.staffName = scheduledLabelFor(preOrder).value_or(QStringLiteral("Auto-Druck")),
                      .tableName = headerLineFor(preOrder),
                      .title = slotTitle(slot.slot)};
    ticket.items.reserve(slot.items.size());
    for (const DueItem& item : slot.items)
        ticket.items.push_back({.productName = item.productName,
                                .quantity = item.quantity,
                                .unitPrice = item.price,
                                .totalPrice = item.quantity * item.price,
                                .notes = item.notes,
                                .modifiers = sidesOf(item)});
    return ticket;
}

std::optional<ReceiptData> orderReceipt(const DuePreOrder& preOrder, const DueBranch& branch, const QDateTime& dateTime)
{
    ReceiptData receipt;
    qint64 grossCents = 0;
    qint64 vatCents = 0;
    for (const DueSlot& slot : preOrder.slots) {
        for (const DueItem& item : slot.items) {
            // The sides belong to one unit, so they are added before multiplying: 2 pieces at
            // 10.00 with a side of 1.90 give 2380 cents.
            double sideSum = 0;
            for (const DueItemSide& side : item.sides)
                sideSum += side.price;
            const qint64 gross = cents((item.price + sideSum) * double(item.quantity));
            const double rate = item.tax / 100.0;
            // Prices include the VAT, so it is taken out of the gross: 2380 cents at 19 % hold
            // 2380 - 2380 / 1.19 = 380. Rounding is per line, so three lines of 10 cents at 19 %
            // give 2 cents each, 6 in all, where their sum of 30 would give 5.
            const qint64 vat = rate == 0 ? 0 : std::llround(double(gross) - double(gross) / (1.0 + rate));
            grossCents += gross;
            vatCents += vat;
            receipt.items.push_back({.productName = item.productName,
                                     .quantity = item.quantity,
                                     .unitPrice = item.price,
                                     .totalPrice = double(gross) / 100.0,
                                     .notes = item.notes,
                                     .modifiers = sidesOf(item)});
        }
    }
    // Tested after the loop because a pre-order may have slots that are all empty.
    if (receipt.items.empty())
        return std::nullopt;

    receipt.address = branch.address;
    receipt.cityLine = branch.cityLine();
    receipt.companyName = branch.name;
    receipt.phone = branch.phone;
    receipt.vatNumber = branch.vatNo;
    receipt.total = double(grossCents) / 100.0;
    receipt.taxAmount = double(vatCents) / 100.0;
    // Subtracted in cents, so that subtotal and VAT add up to the total exactly.
    receipt.subtotal = double(grossCents - vatCents) / 100.0;
    receipt.receiptNumber = receiptNumberFor(preOrder.id);
    receipt.paymentMethod = QStringLiteral("Vorbestellung");
    receipt.staffName = scheduledLabelFor(preOrder).value_or(QStringLiteral("Vorbestellung"));
    receipt.tableName = headerLineFor(preOrder);
    receipt.dateTime = dateTime;
    if (hasText(preOrder.notes))
        receipt.options.receiptFooterText = QStringLiteral("Notiz: ") + *preOrder.notes;
    return receipt;
}

}  // namespace vpos::pre_order_print
