/*
 * Reads the back end's JSON for daily closings and shift closures into plain records. Each
 * fromJson opens a RecordReader on its value, naming the record for error messages, and takes the
 * fields one by one; ClosingData and ShiftClosureData read their summary and row lists as nested
 * records. The two read functions at the outer level unwrap the history answers. Required fields
 * fail when missing, others get a default, and some keys are only checked for their type and not
 * stored.
 */
#include "features/closing/models/closing_records.h"

namespace vpos {

namespace {

// A count: a JSON integer; `fallback` when absent or null.
std::int64_t count(const json::RecordReader& r, std::string_view key, std::int64_t fallback = 0)
{
    const std::optional<json::Value> v = r.find(key);
    if (!v)
        return fallback;
    // A value of another kind is reported, not converted: a count sent as the text "12" is refused
    // instead of quietly becoming the fallback.
    if (!v->isInt())
        r.failType(key, "Ganzzahl", *v);
    return v->toInt64();
}

std::int64_t requiredCount(const json::RecordReader& r, std::string_view key)
{
    // The presence test has to come first, because count alone would turn a missing or null value
    // into 0. The check for an integer is left to count.
    if (!r.find(key))
        r.fail(key, QStringLiteral("fehlt"));
    return count(r, key);
}

// The four rows of the printed report, each list missing or null as empty.
template <class Row>
std::vector<Row> rows(const json::RecordReader& r, std::string_view key)
{
    return r.optionalRecords<Row>(key).value_or(std::vector<Row>{});
}

// A list element as text: texts as they are, numbers and flags as written.
QString textForm(const json::Value& v)
{
    // The switch has no default and names each kind, so a compiler that warns about unhandled enum
    // values can point here when a kind is added. Arrays and objects leave the switch and are
    // written as their JSON text.
    switch (v.kind()) {
    case json::Kind::String:
        return v.toString();
    case json::Kind::Int:
        return QString::number(v.toInt64());
    case json::Kind::Double:
        return QString::number(v.toDouble());
    case json::Kind::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case json::Kind::Null:
        return QStringLiteral("null");
    case json::Kind::Array:
    case json::Kind::Object:
        break;
    }
    return QString::fromUtf8(v.toJsonText());
}

}  // namespace

ClosingSummary ClosingSummary::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ClosingSummary");
    // Every figure here may be missing and then reads as 0, so an empty summary object gives a
    // closing of zeros. ShiftClosureSummary is stricter and requires its figures.
    return {.totalOrders = count(r, "totalOrders"),
            .paidOrders = count(r, "paidOrders"),
            .canceledOrders = count(r, "canceledOrders"),
            .totalRevenue = r.number("totalRevenue", 0.0),
            .totalTax = r.number("totalTax", 0.0),
            .averageOrder = r.number("averageOrder", 0.0),
            .canceledValue = r.number("canceledValue", 0.0),
            .voucherSalesTotal = r.number("voucherSalesTotal", 0.0),
            .voucherSalesCount = count(r, "voucherSalesCount"),
            .voucherRedeemedTotal = r.number("voucherRedeemedTotal", 0.0)};
}

RevenueByPayment RevenueByPayment::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "RevenueByPayment");
    // Method, count and amount must be present, since a payment row means nothing without them.
    // Missing cash and card flags both read as false, which leaves the row as neither.
    return {.paymentMethod = r.requiredString("paymentMethod"),
            .count = requiredCount(r, "count"),
            .amount = r.requiredNumber("amount"),
            .isCash = r.boolean("isCash", false),
            .isCard = r.boolean("isCard", false),
            .icon = r.optionalString("icon")};
}

ClosingSpecialTransaction ClosingSpecialTransaction::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ClosingSpecialTransaction");
    // These four keys are not kept in the record. They are still checked, so that an answer with a
    // wrong type in one of them is noticed here.
    for (const char* key : {"type", "description", "createdAt", "createdBy"})
        r.checkOptional(key, json::Kind::String);
    return {.amount = r.requiredNumber("amount"), .category = r.string("category", QString())};
}

ClosingData ClosingData::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ClosingData");
    // Only the date and the summary must be present. The lists go through rows, so code using the
    // record can loop over them without asking whether the answer had them. Braced initialisers
    // run in the order written, so with several faulty fields the first one in this order is
    // reported.
    return {.date = r.requiredString("date"),
            .fromDate = r.optionalString("fromDate"),
            .toDate = r.optionalString("toDate"),
            .summary = r.requiredRecord<ClosingSummary>("summary"),
            .revenueByPayment = rows<RevenueByPayment>(r, "revenueByPayment"),
            .paymentSummary = rows<ClosingPaymentSummary>(r, "paymentSummary"),
            .categorySummary = rows<ClosingCategorySummary>(r, "categorySummary"),
            .staffSummary = rows<ClosingStaffSummary>(r, "staffSummary"),
            .taxSummary = rows<ClosingTaxSummary>(r, "taxSummary"),
            .specialTransactions = rows<ClosingSpecialTransaction>(r, "specialTransactions")};
}

TurnoverHistoryEntry TurnoverHistoryEntry::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "TurnoverHistoryEntry");
    // Checked for its type but not stored; the entry keeps the number of canceled orders, not
    // their amount.
    r.checkOptional("totalCanceledAmount", json::Kind::Double);
    // Id, dates, revenue and order count identify and describe the closing and must be there. The
    // rest has defaults: no canceled orders, an empty staff name, the status "open" and not
    // automated.
    return {.id = r.requiredString("id"),
            .date = r.requiredString("date"),
            .createdAt = r.requiredString("createdAt"),
            .fromDate = r.optionalString("fromDate"),
            .toDate = r.optionalString("toDate"),
            .totalRevenue = r.requiredNumber("totalRevenue"),
            .totalOrders = requiredCount(r, "totalOrders"),
            .totalCanceledOrders = count(r, "totalCanceledOrders"),
            .staffName = r.string("staffName", QString()),
            .status = r.string("status", QStringLiteral("open")),
            .isAutomated = r.boolean("isAutomated", false)};
}

std::vector<TurnoverHistoryEntry> readTurnoverHistory(const json::Value& answer)
{
    // The answer is an object around the list, and the list itself is required: a branch without
    // closings has to send an empty "turnovers", as a missing one is an error and not an empty
    // history.
    const json::RecordReader r(answer, "TurnoverHistory");
    return r.requiredRecords<TurnoverHistoryEntry>("turnovers");
}

ShiftClosureHistoryEntry ShiftClosureHistoryEntry::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ShiftClosureHistoryEntry");
    // These four keys are checked for their type but have no place in the entry. Being optional,
    // they may also be missing.
    r.checkOptional("fromDate", json::Kind::String);
    r.checkOptional("toDate", json::Kind::String);
    r.checkOptional("totalCanceledOrders", json::Kind::Int);
    r.checkOptional("totalCanceledAmount", json::Kind::Double);
    QStringList names;
    // The names are read leniently, because one odd element should not cost the whole history:
    // ["Anna", 7, null] gives "Anna", "7" and "null". A missing list leaves the names empty.
    if (const std::optional<json::Value> list = r.optionalArray("staffNames"))
        for (const json::Value& name : list->items())
            names << textForm(name);
    return {.id = r.requiredString("id"),
            .date = r.requiredString("date"),
            .createdAt = r.requiredString("createdAt"),
            .totalRevenue = r.requiredNumber("totalRevenue"),
            .totalOrders = requiredCount(r, "totalOrders"),
            .staffNames = names};
}

ShiftClosureSummary ShiftClosureSummary::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ShiftClosureSummary");
    // The average must be in the answer, though it is not stored in the summary.
    r.checkRequired("averageOrder", json::Kind::Double);
    // No figure has a default here: a missing one is an error, so a 0 in the record means that the
    // back end really sent 0.
    return {.totalOrders = requiredCount(r, "totalOrders"),
            .paidOrders = requiredCount(r, "paidOrders"),
            .canceledOrders = requiredCount(r, "canceledOrders"),
            .totalRevenue = r.requiredNumber("totalRevenue"),
            .totalTax = r.requiredNumber("totalTax"),
            .totalTips = r.requiredNumber("totalTips"),
            .canceledValue = r.requiredNumber("canceledValue")};
}

ShiftClosureData ShiftClosureData::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "ShiftClosureData");
    // Follows the pattern of ClosingData with the stricter summary, and reads neither
    // "revenueByPayment" nor "specialTransactions"; such keys in the answer would be passed over.
    return {.date = r.requiredString("date"),
            .fromDate = r.optionalString("fromDate"),
            .toDate = r.optionalString("toDate"),
            .summary = r.requiredRecord<ShiftClosureSummary>("summary"),
            .paymentSummary = rows<ClosingPaymentSummary>(r, "paymentSummary"),
            .categorySummary = rows<ClosingCategorySummary>(r, "categorySummary"),
            .staffSummary = rows<ClosingStaffSummary>(r, "staffSummary"),
            .taxSummary = rows<ClosingTaxSummary>(r, "taxSummary")};
}

std::vector<ShiftClosureHistoryEntry> readShiftClosureHistory(const json::Value& answer)
{
    // Same wrapping as in readTurnoverHistory, under the key "closures", which is required as
    // well. One entry that cannot be read makes the whole reading fail.
    const json::RecordReader r(answer, "ShiftClosureHistory");
    return r.requiredRecords<ShiftClosureHistoryEntry>("closures");
}

}  // namespace vpos
