#pragma once
// Supplier invoices as the back end's recognition service (RAVIK) answers
// them: the invoice with its recognised lines, tax lines and account
// suggestion, and the state of its recognition. Nothing is written back.
//
// Every record is read strictly: a required key that is missing, null or of
// another kind, and an optional key of another kind, fail the whole answer
// with json::FormatError. Amounts are euros in doubles as the back end sends
// them; tax rates and confidences are fractions (0.2 is 20 %);
// "priceDeltaPct" is a percentage already. A list that is missing or null
// reads as empty; each element must be of its kind.
#include "core/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vpos {

class InvoiceStatus {
public:
    enum Value {
        uploaded,
        scanning,
        scanned,
        extracted,
        awaitingConfirmation,
        confirmed,
        linked,
        rejected,
        archived,
        unknown,
    };

    constexpr InvoiceStatus(Value value = unknown) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Exact comparison with the wire texts ("awaiting-confirmation", ...);
    // anything else, no text included, is `unknown`.
    static InvoiceStatus fromString(const std::optional<QString>& text);
    // "InvoiceStatus.awaitingConfirmation".
    QString toString() const;
    // The recognition is still under way: a poll keeps waiting.
    bool isPending() const { return m_value == uploaded || m_value == scanning || m_value == scanned || m_value == extracted; }

private:
    Value m_value;
};

struct InvoicePosition {
    int n = 0;                                   // line number as printed on the invoice
    QString description;
    double quantity = 0.0;
    std::optional<QString> unit;
    double unitPriceNet = 0.0;
    double lineTotalNet = 0.0;
    double taxRate = 0.0;                        // fraction
    std::optional<QString> articleNumberOnInvoice;
    std::optional<QString> suggestedWarehouseId; // a warehouse article that matches
    std::optional<double> suggestionConfidence;  // fraction
    std::optional<QString> suggestionReason;
    std::optional<double> priceDeltaPct;         // percent
    std::optional<QString> linkedWarehouseId;
    std::optional<double> newPriceApplied;

    static InvoicePosition fromJson(const json::Value& value);
    bool operator==(const InvoicePosition&) const = default;
};

struct InvoiceTaxLine {
    double rate = 0.0;  // fraction
    double net = 0.0;
    double tax = 0.0;

    static InvoiceTaxLine fromJson(const json::Value& value);
    bool operator==(const InvoiceTaxLine&) const = default;
};

struct InvoiceAccountSuggestion {
    QString code;
    QString label;
    double confidence = 0.0;  // fraction

    static InvoiceAccountSuggestion fromJson(const json::Value& value);
    bool operator==(const InvoiceAccountSuggestion&) const = default;
};

struct Invoice {
    QString id;  // "/invoice/" + key
    QString branchId;
    QString uploadedBy;
    QString uploadedAt;
    QStringList imageResourceIds;  // one per stored page
    InvoiceStatus status;
    std::vector<InvoicePosition> positions;
    std::vector<InvoiceTaxLine> taxLines;
    std::optional<QString> supplier;
    std::optional<QString> supplierMatchedId;
    std::optional<QString> invoiceNumber;
    std::optional<QString> invoiceDate;  // as the back end writes it
    std::optional<QString> dueDate;
    std::optional<double> totalNet;
    std::optional<double> totalGross;
    std::optional<QString> currency;
    std::optional<InvoiceAccountSuggestion> suggestedAccount;
    std::optional<QString> suggestedExpenseId;
    std::optional<bool> createNewExpenseSuggested;
    std::optional<QString> linkedExpenseId;
    std::optional<QString> linkedAt;
    std::optional<QString> confirmedBy;
    std::optional<double> rawScanConfidence;  // fraction
    std::optional<int> scanDurationMs;
    std::optional<QString> scanModel;
    std::optional<QString> rejectedReason;

    static Invoice fromJson(const json::Value& value);
    // The id without its leading "/invoice/": what routes and request paths carry.
    QString shortId() const;
    bool operator==(const Invoice&) const = default;
};

// An invoice id without a leading "/invoice/" (removed once, only at the start).
QString invoiceShortId(const QString& id);

// One page handed to the upload.
struct UploadPage {
    QByteArray bytes;
    QString fileName;
};

}  // namespace vpos
