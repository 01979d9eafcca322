#pragma once
// What callers fill for a receipt, a kitchen ticket or a closing report.
#include "core/json/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vpos {

// A side or modifier under a receipt line. `price` is per unit of the parent
// line; 0 or more prints with "+", a negative price with "-".
struct ReceiptSide {
    QString name;
    double price = 0.0;
};

// One line of a receipt or ticket, built by the caller and not changed after.
struct ReceiptItem {
    QString productName;
    std::int64_t quantity = 0;
    double unitPrice = 0.0;
    // Gross line total as the caller passes it: printed and taxed as it is,
    // never recomputed from quantity and unit price.
    double totalPrice = 0.0;
    std::optional<QString> notes;
    std::optional<std::vector<ReceiptSide>> modifiers;
    // VAT rate of the line; see effectiveTaxRate().
    std::optional<double> taxRate;

    // The rate in percent that the VAT split uses, or none when the line stays
    // out of it (no rate, 0 or negative, above 100 or not a number). A rate
    // below 1 is a fraction (0.19 is 19 %); 1 and above are percent already
    // (1 is 1 %).
    std::optional<double> effectiveTaxRate() const;
};

// The totals block of a closing report.
struct ClosingTotals {
    double revenue = 0.0;
    double tax = 0.0;
    double tips = 0.0;
    std::int64_t orderCount = 0;
    std::int64_t cancelledCount = 0;
    double cancelledAmount = 0.0;
};

// The rows of a closing report. Their readers take the rows of the daily
// closing's and the shift closure's answers: a missing or null key gives the
// row's default ("Unbekannt", 0); a value of the wrong kind (a text for a
// number, a fraction for a count) throws json::FormatError.
struct ClosingTaxSummary {
    double rate = 0.0;    // percent
    double amount = 0.0;

    static ClosingTaxSummary fromJson(const json::Value& value);
};

struct ClosingStaffSummary {
    QString staffName;
    std::int64_t orderCount = 0;
    double amount = 0.0;

    static ClosingStaffSummary fromJson(const json::Value& value);
};

struct ClosingCategorySummary {
    QString categoryName;
    std::int64_t totalQuantity = 0;
    double amount = 0.0;

    static ClosingCategorySummary fromJson(const json::Value& value);
};

struct ClosingPaymentSummary {
    QString paymentMethod;
    std::int64_t count = 0;
    double amount = 0.0;

    // "paymentMethodName" before "paymentMethod", "orderCount" before
    // "count", "totalAmount" before "amount": the first non-null one wins.
    static ClosingPaymentSummary fromJson(const json::Value& value);
};

}  // namespace vpos
