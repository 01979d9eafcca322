/*
 * Reads the rows of a closing report from JSON into plain structs and brings the VAT rate of a
 * receipt line to percent. Each fromJson() wraps its value in a RecordReader and takes its fields
 * through three helpers, which try keys in order and check the kind of the first value found
 * before converting it. The structs hold no link back to the JSON.
 */
#include "core/services/printing/receipt_records.h"

#include <cmath>
#include <initializer_list>

namespace vpos {

namespace {

using Keys = std::initializer_list<const char*>;

// The first key found decides: a value of the wrong kind there is reported, and the later keys are
// not tried in its place.
QString firstText(const json::RecordReader& r, Keys keys, const QString& fallback)
{
    for (const char* key : keys) {
        if (const auto v = r.find(key)) {
            if (!v->isString())
                r.failType(key, "Text", *v);
            return v->toString();
        }
    }
    return fallback;
}

// Asks for isInt() where firstNumber() is content with isNumber(), so a count of 2.5 is refused
// rather than cut to 2.
std::int64_t firstWhole(const json::RecordReader& r, Keys keys)
{
    for (const char* key : keys) {
        if (const auto v = r.find(key)) {
            if (!v->isInt())
                r.failType(key, "Ganzzahl", *v);
            return v->toInt64();
        }
    }
    return 0;
}

double firstNumber(const json::RecordReader& r, Keys keys)
{
    for (const char* key : keys) {
        if (const auto v = r.find(key)) {
            if (!v->isNumber())
                r.failType(key, "Zahl", *v);
            return v->toDouble();
        }
    }
    return 0.0;
}

const QString kUnknown = QStringLiteral("Unbekannt");

}  // namespace

ClosingTaxSummary ClosingTaxSummary::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ClosingTaxSummary");
    return {.rate = firstNumber(r, {"rate"}), .amount = firstNumber(r, {"amount"})};
}

ClosingStaffSummary ClosingStaffSummary::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ClosingStaffSummary");
    return {.staffName = firstText(r, {"staffName"}, kUnknown),
            .orderCount = firstWhole(r, {"orderCount"}),
            .amount = firstNumber(r, {"totalRevenue"})};
}

ClosingCategorySummary ClosingCategorySummary::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ClosingCategorySummary");
    return {.categoryName = firstText(r, {"categoryName"}, kUnknown),
            .totalQuantity = firstWhole(r, {"totalQuantity"}),
            .amount = firstNumber(r, {"totalRevenue"})};
}

ClosingPaymentSummary ClosingPaymentSummary::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ClosingPaymentSummary");
    return {.paymentMethod = firstText(r, {"paymentMethodName", "paymentMethod"}, kUnknown),
            .count = firstWhole(r, {"orderCount", "count"}),
            .amount = firstNumber(r, {"totalAmount", "amount"})};
}

// The comparisons are negated because of NaN: it fails every comparison, so !(rate > 0.0) catches
// it where rate <= 0.0 would let it through.
std::optional<double> ReceiptItem::effectiveTaxRate() const
{
    // Outside 0 to 100 % (or not a number) is no tax rate: the line stays out
    // of the split rather than print a made-up rate.
    if (!taxRate || !(*taxRate > 0.0) || !(*taxRate <= 100.0))
        return std::nullopt;
    if (*taxRate < 1.0) {
        // 0.07 * 100 is 7.000000000000001 in binary; without rounding it would
        // split off from 7 and print as "7,00". Four decimals of a percent are
        // more than any tax office uses.
        return std::round(*taxRate * 100.0 * 10000.0) / 10000.0;
    }
    // Exactly 1 lands here and stays 1 %. A line given as 0.19 and one given as 19 both come out
    // as 19.
    return *taxRate;
}

}  // namespace vpos
