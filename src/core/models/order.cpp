/*
 * Reads orders and their lines from JSON and derives the full invoice number and the local
 * creation time from the stored texts. An order is read in full, its lines last, before the record
 * is put together. The creation time stays a text until createdAtDate is called. Only the lines
 * can be written back to JSON.
 */
#include "core/models/order.h"

#include "core/json/json_writer.h"
#include "core/models/date_time.h"

namespace vpos {

OrderItem OrderItem::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "OrderItem");
    // Name, quantity, unit price and total must be present; a missing tax or tax rate reads as 0.
    return {
        .productName = r.requiredString("productName"),
        .quantity = r.requiredInt("quantity"),
        .unitPrice = r.requiredNumber("unitPrice"),
        .total = r.requiredNumber("total"),
        .tax = r.number("tax", 0.0),
        .taxRate = r.number("taxRate", 0.0),
        .notes = r.optionalString("notes"),
    };
}

json::Object OrderItem::toJson() const
{
    json::Object o = json::object();
    o["productName"] = productName;
    o["quantity"] = quantity;
    o["unitPrice"] = unitPrice;
    o["total"] = total;
    o["tax"] = tax;
    o["taxRate"] = taxRate;
    // Left out when unset, unlike the two tax values, which are written even when they came from
    // the default.
    json::putIfSet(o, "notes", notes);
    return o;
}

Order Order::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Order");
    // Keys are read in this order, so the first broken one is the one reported.
    QString id = r.requiredString("id");
    QString seatId = r.requiredString("seatId");
    // Not kept, yet an order without it is refused. Checks like this one return no member value,
    // which is why the keys are read into locals and not straight into the initialiser below.
    r.checkRequired("sectionId", json::Kind::String);
    QString seatName = r.requiredString("seatName");
    QString sectionName = r.requiredString("sectionName");
    QString invoiceNumber = r.requiredString("invoiceNumber");
    QString invoicePrefix = r.requiredString("invoicePrefix");
    const double subtotal = r.requiredNumber("subtotal");
    const double tax = r.requiredNumber("tax");
    const double total = r.requiredNumber("total");
    const double tip = r.requiredNumber("tip");
    const bool isPaid = r.requiredBool("isPaid");
    const bool isCanceled = r.requiredBool("isCanceled");
    r.checkOptional("cancelReason", json::Kind::String);
    QString paymentMethod = r.requiredString("paymentMethod");
    QString staffName = r.requiredString("staffName");
    QString createdAt = r.requiredString("createdAt");
    r.checkOptional("completedAt", json::Kind::String);
    // Read last, so a fault in one of the order's own keys is reported before one in a line.
    std::vector<OrderItem> items = r.requiredRecords<OrderItem>("items");
    // The texts and the list are moved out of the locals to spare copies; the locals must not be
    // read after this.
    return {
        .id = std::move(id),
        .seatId = std::move(seatId),
        .seatName = std::move(seatName),
        .sectionName = std::move(sectionName),
        .invoiceNumber = std::move(invoiceNumber),
        .invoicePrefix = std::move(invoicePrefix),
        .subtotal = subtotal,
        .tax = tax,
        .total = total,
        .tip = tip,
        .isPaid = isPaid,
        .isCanceled = isCanceled,
        .paymentMethod = std::move(paymentMethod),
        .staffName = std::move(staffName),
        .createdAt = std::move(createdAt),
        .items = std::move(items),
    };
}

QString Order::fullInvoiceNumber() const
{
    return invoicePrefix + invoiceNumber;
}

// Parses anew on each call. fromJson accepts any text as createdAt, so a bad time stamp shows up
// here and callers must be ready for the exception.
QDateTime Order::createdAtDate() const
{
    const auto parsed = parseIsoDateTime(createdAt);
    if (!parsed)
        throw json::FormatError(QStringLiteral("Order"), QStringLiteral("createdAt"),
                                QStringLiteral("kein gültiger Zeitpunkt: %1").arg(createdAt));
    // "2024-05-01T18:30:00.000Z" becomes 20:30 on a till two hours ahead of UTC; a text without an
    // offset is local already and keeps its time.
    return parsed->toLocalTime();
}

}  // namespace vpos
