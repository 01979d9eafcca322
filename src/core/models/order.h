#pragma once
// A paid or cancelled order (an invoice) as the orders list shows it, and its lines.

#include "core/json/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vpos {

struct OrderItem {
    QString productName;
    int quantity = 0;
    double unitPrice = 0;
    double total = 0;
    double tax = 0;      // as the back end reports them; the till does not compute with them
    double taxRate = 0;
    std::optional<QString> notes;

    static OrderItem fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const OrderItem&) const = default;
};

struct Order {
    QString id;
    QString seatId;
    QString seatName;
    QString sectionName;
    QString invoiceNumber;
    QString invoicePrefix;
    double subtotal = 0;
    double tax = 0;
    double total = 0;
    double tip = 0;
    bool isPaid = false;
    bool isCanceled = false;
    QString paymentMethod;
    QString staffName;
    QString createdAt;  // ISO-8601
    std::vector<OrderItem> items;

    // Also checks "sectionId" (required text), "cancelReason" and "completedAt"
    // (optional texts), which are not kept.
    static Order fromJson(const json::Value& value);

    // Prefix and number joined without a separator ("R" and "17" give "R17").
    QString fullInvoiceNumber() const;
    // createdAt in local time; throws json::FormatError when it is not a time stamp.
    QDateTime createdAtDate() const;

    bool operator==(const Order&) const = default;
};

}  // namespace vpos
