/*
 * Turns the back end's JSON for a supplier invoice into typed records and translates its status
 * between wire text and enum. Invoice::fromJson is the entry for a whole answer: it reads the
 * scalar fields itself and has the nested lines, tax lines and account suggestion read as records
 * of their own types. The readers keep no state between calls. Both status conversions search one
 * shared table, so a status is described in a single place.
 */
#include "features/invoices/models/invoice_records.h"

#include <array>

namespace vpos {

namespace {

struct StatusName {
    InvoiceStatus::Value value;
    // Null for a status that no wire text selects.
    const char* wire;
    const char* name;
};

// A new enumerator needs a row here and a higher count. Without the row its wire text would read
// as unknown and toString would print "InvoiceStatus.unknown".
constexpr std::array<StatusName, 10> kStatuses{{
    {InvoiceStatus::uploaded, "uploaded", "uploaded"},
    {InvoiceStatus::scanning, "scanning", "scanning"},
    {InvoiceStatus::scanned, "scanned", "scanned"},
    {InvoiceStatus::extracted, "extracted", "extracted"},
    {InvoiceStatus::awaitingConfirmation, "awaiting-confirmation", "awaitingConfirmation"},
    {InvoiceStatus::confirmed, "confirmed", "confirmed"},
    {InvoiceStatus::linked, "linked", "linked"},
    {InvoiceStatus::rejected, "rejected", "rejected"},
    {InvoiceStatus::archived, "archived", "archived"},
    {InvoiceStatus::unknown, nullptr, "unknown"},
}};

// Folds an absent list into an empty vector, so callers can loop without a check.
template <class T>
std::vector<T> records(const json::RecordReader& r, std::string_view key)
{
    return r.optionalRecords<T>(key).value_or(std::vector<T>{});
}

}  // namespace

// The match is case-sensitive: "linked" gives linked, while "Linked" falls through to unknown. An
// unfamiliar status therefore never fails the answer, but since unknown does not count as pending,
// isPending() is false for it.
InvoiceStatus InvoiceStatus::fromString(const std::optional<QString>& text)
{
    if (text)
        for (const StatusName& status : kStatuses)
            if (status.wire && *text == QLatin1StringView(status.wire))
                return status.value;
    return unknown;
}

QString InvoiceStatus::toString() const
{
    for (const StatusName& status : kStatuses)
        if (status.value == m_value)
            return QStringLiteral("InvoiceStatus.") + QLatin1StringView(status.name);
    // Every enumerator has a row, so only a value from outside the enum gets here.
    return QStringLiteral("InvoiceStatus.unknown");
}

InvoicePosition InvoicePosition::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "InvoicePosition");
    // Only the line number must be present. A missing quantity, price or tax rate becomes 0.0 and
    // can't be told from a real zero, whereas the optional fields keep that difference. The
    // initializers must stay in the order the struct declares its members.
    return {.n = r.requiredInt("n"),
            .description = r.string("description", QString()),
            .quantity = r.number("quantity", 0.0),
            .unit = r.optionalString("unit"),
            .unitPriceNet = r.number("unitPriceNet", 0.0),
            .lineTotalNet = r.number("lineTotalNet", 0.0),
            .taxRate = r.number("taxRate", 0.0),
            .articleNumberOnInvoice = r.optionalString("articleNumberOnInvoice"),
            .suggestedWarehouseId = r.optionalString("suggestedWarehouseId"),
            .suggestionConfidence = r.optionalNumber("suggestionConfidence"),
            .suggestionReason = r.optionalString("suggestionReason"),
            .priceDeltaPct = r.optionalNumber("priceDeltaPct"),
            .linkedWarehouseId = r.optionalString("linkedWarehouseId"),
            .newPriceApplied = r.optionalNumber("newPriceApplied")};
}

InvoiceTaxLine InvoiceTaxLine::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "InvoiceTaxLine");
    return {.rate = r.requiredNumber("rate"), .net = r.requiredNumber("net"), .tax = r.requiredNumber("tax")};
}

InvoiceAccountSuggestion InvoiceAccountSuggestion::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "InvoiceAccountSuggestion");
    // The invoice may lack a suggestion altogether, but one that is present must be complete.
    return {.code = r.requiredString("code"), .label = r.requiredString("label"), .confidence = r.requiredNumber("confidence")};
}

Invoice Invoice::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Invoice");
    // The first four keys identify the invoice and its upload, and have no fallback. Totals stay
    // optional, so an invoice whose amounts are not recognised yet differs from one that totals 0.
    return {.id = r.requiredString("id"),
            .branchId = r.requiredString("branchId"),
            .uploadedBy = r.requiredString("uploadedBy"),
            .uploadedAt = r.requiredString("uploadedAt"),
            .imageResourceIds = r.optionalStrings("imageResourceIds").value_or(QStringList{}),
            .status = InvoiceStatus::fromString(r.optionalString("status")),
            .positions = records<InvoicePosition>(r, "positions"),
            .taxLines = records<InvoiceTaxLine>(r, "taxLines"),
            .supplier = r.optionalString("supplier"),
            .supplierMatchedId = r.optionalString("supplierMatchedId"),
            .invoiceNumber = r.optionalString("invoiceNumber"),
            .invoiceDate = r.optionalString("invoiceDate"),
            .dueDate = r.optionalString("dueDate"),
            .totalNet = r.optionalNumber("totalNet"),
            .totalGross = r.optionalNumber("totalGross"),
            .currency = r.optionalString("currency"),
            .suggestedAccount = r.optionalRecord<InvoiceAccountSuggestion>("suggestedAccount"),
            .suggestedExpenseId = r.optionalString("suggestedExpenseId"),
            .createNewExpenseSuggested = r.optionalBool("createNewExpenseSuggested"),
            .linkedExpenseId = r.optionalString("linkedExpenseId"),
            .linkedAt = r.optionalString("linkedAt"),
            .confirmedBy = r.optionalString("confirmedBy"),
            .rawScanConfidence = r.optionalNumber("rawScanConfidence"),
            .scanDurationMs = r.optionalInt("scanDurationMs"),
            .scanModel = r.optionalString("scanModel"),
            .rejectedReason = r.optionalString("rejectedReason")};
}

QString invoiceShortId(const QString& id)
{
    static const QString prefix = QStringLiteral("/invoice/");
    // "/invoice/42" gives "42", and "42" comes back unchanged, so applying this to an already
    // short id is harmless. "/invoice/" alone gives an empty string.
    return id.startsWith(prefix) ? id.mid(prefix.size()) : id;
}

QString Invoice::shortId() const { return invoiceShortId(id); }

}  // namespace vpos
