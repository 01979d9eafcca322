#pragma once
// What the back end answers about closings: the figures of a business date
// that are still open or of one stored daily closing, the list of recent
// daily closings, and the same for the shift closures of chosen staff
// members.
//
// Every record is read strictly: a required key that is missing, null or of
// another kind, and an optional key of another kind, fail the whole answer
// with json::FormatError. Counts must be JSON integers; amounts may be any
// number and are kept as euros in doubles, as the back end sent them (the
// till adds rows in whole cents, see closing_rules.h). A list that is
// missing or null is read as empty; each element must be an object.
#include "core/json/json.h"
#include "core/services/printing/receipt_records.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vpos {

// --- daily closing ------------------------------------------------------------------

// The totals of a date or a closing; every key may be absent (0).
struct ClosingSummary {
    std::int64_t totalOrders = 0;     // printed as the order count
    std::int64_t paidOrders = 0;      // invoices ("Rechnungen")
    std::int64_t canceledOrders = 0;
    double totalRevenue = 0.0;        // gross
    double totalTax = 0.0;
    double averageOrder = 0.0;        // "Ø Bon"
    double canceledValue = 0.0;
    double voucherSalesTotal = 0.0;
    std::int64_t voucherSalesCount = 0;
    double voucherRedeemedTotal = 0.0;

    static ClosingSummary fromJson(const json::Value& value);
    bool operator==(const ClosingSummary&) const = default;
};

// The revenue of one payment method, as the screen shows it.
struct RevenueByPayment {
    QString paymentMethod;            // the method's display name
    std::int64_t count = 0;           // invoices
    double amount = 0.0;
    bool isCash = false;
    bool isCard = false;
    std::optional<QString> icon;      // an icon keyword ("cash", "credit_card", ...)

    static RevenueByPayment fromJson(const json::Value& value);
    bool operator==(const RevenueByPayment&) const = default;
};

// One special booking (own consumption, breakage, tasting, an expense, ...).
// "type", "description", "createdAt" and "createdBy" must be texts when
// present; they are not kept.
struct ClosingSpecialTransaction {
    double amount = 0.0;
    QString category;                 // "" when absent

    static ClosingSpecialTransaction fromJson(const json::Value& value);
    bool operator==(const ClosingSpecialTransaction&) const = default;
};

// The figures of one business date, or of one stored closing. The payments
// come twice: `revenueByPayment` is what the screen shows, `paymentSummary`
// what the printout prints.
struct ClosingData {
    QString date;
    std::optional<QString> fromDate;
    std::optional<QString> toDate;
    ClosingSummary summary;
    std::vector<RevenueByPayment> revenueByPayment;
    std::vector<ClosingPaymentSummary> paymentSummary;
    std::vector<ClosingCategorySummary> categorySummary;
    std::vector<ClosingStaffSummary> staffSummary;
    std::vector<ClosingTaxSummary> taxSummary;
    std::vector<ClosingSpecialTransaction> specialTransactions;

    static ClosingData fromJson(const json::Value& value);
};

// One past daily closing in the history. "totalCanceledAmount" must be a
// number when present; it is not kept.
struct TurnoverHistoryEntry {
    QString id;                       // may be path-like ("/turnover/12")
    QString date;
    QString createdAt;
    std::optional<QString> fromDate;
    std::optional<QString> toDate;
    double totalRevenue = 0.0;
    std::int64_t totalOrders = 0;
    std::int64_t totalCanceledOrders = 0;
    QString staffName;                // "" when absent
    QString status = QStringLiteral("open");
    bool isAutomated = false;

    // Only the exact status "finalized" is a closed entry.
    bool isFinalized() const { return status == QLatin1String("finalized"); }

    static TurnoverHistoryEntry fromJson(const json::Value& value);
    bool operator==(const TurnoverHistoryEntry&) const = default;
};

// GET /api/pos/turnover/history/<branch>: {"turnovers": [entry, ...]}; a
// missing or non-list "turnovers" fails.
std::vector<TurnoverHistoryEntry> readTurnoverHistory(const json::Value& answer);

// --- shift closure --------------------------------------------------------------------

// One past shift closure. "fromDate" and "toDate" (texts),
// "totalCanceledOrders" (a count) and "totalCanceledAmount" (a number) are
// checked when present and not kept.
struct ShiftClosureHistoryEntry {
    QString id;
    QString date;                     // the business date as the back end writes it
    QString createdAt;                // ISO-8601 time stamp
    double totalRevenue = 0.0;
    std::int64_t totalOrders = 0;
    QStringList staffNames;           // each element's text form; empty when absent

    static ShiftClosureHistoryEntry fromJson(const json::Value& value);
    bool operator==(const ShiftClosureHistoryEntry&) const = default;
};

// The totals of one shift closure: every key is required ("averageOrder"
// too, though it is not kept), so a closure without them cannot be printed.
struct ShiftClosureSummary {
    std::int64_t totalOrders = 0;
    std::int64_t paidOrders = 0;
    std::int64_t canceledOrders = 0;
    double totalRevenue = 0.0;
    double totalTax = 0.0;
    double totalTips = 0.0;
    double canceledValue = 0.0;

    static ShiftClosureSummary fromJson(const json::Value& value);
    bool operator==(const ShiftClosureSummary&) const = default;
};

struct ShiftClosureData {
    QString date;
    std::optional<QString> fromDate;
    std::optional<QString> toDate;
    ShiftClosureSummary summary;
    std::vector<ClosingPaymentSummary> paymentSummary;
    std::vector<ClosingCategorySummary> categorySummary;
    std::vector<ClosingStaffSummary> staffSummary;
    std::vector<ClosingTaxSummary> taxSummary;

    static ShiftClosureData fromJson(const json::Value& value);
};

// GET /api/pos/shift-closure/history/<branch>: {"closures": [entry, ...]}.
std::vector<ShiftClosureHistoryEntry> readShiftClosureHistory(const json::Value& answer);

}  // namespace vpos
