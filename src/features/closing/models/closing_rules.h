#pragma once
// The daily closing's and the shift closure's rules as pure functions: the
// texts the screens show, the report of a stored closing as rows, the
// printout's records, the creation requests and the German text of a failed
// creation. Sums the till makes itself (net, voucher balance, cash target,
// special bookings) are added in whole cents.
#include "core/auth/user.h"
#include "core/error/app_exception.h"
#include "core/json/json_writer.h"
#include "core/services/printing/layouts.h"
#include "features/closing/models/closing_records.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace vpos {

// A failure the closing flows raise themselves, with a German message
// ("Nicht angemeldet"); the log's form is "Exception: " + message.
class ClosingFailure : public AppException {
public:
    explicit ClosingFailure(const QString& message)
        : AppException(message, QStringLiteral("Exception: ") + message)
    {
    }
};

namespace closing {

inline constexpr const char* kDailyTitle = "TAGESABSCHLUSS";
inline constexpr const char* kShiftTitle = "ZWISCHENABSCHLUSS";

// --- money and counts ------------------------------------------------------------

std::int64_t cents(double euros);
double euros(std::int64_t cents);
// "€1234.50": two decimals, a decimal point, no grouping ("€-3.50" below zero).
QString money(double amount);
// The negative form: "-€3.50" below zero, else money().
QString negativeForm(double amount);
// "1 Rechnung", "3 Rechnungen".
QString invoiceCount(std::int64_t count);
// "3 Rechnungen ohne Abschluss", or "Keine offenen Rechnungen" for none.
QString openInvoicesText(std::int64_t paidOrders);

// --- dates -----------------------------------------------------------------------

// The calendar day of an ISO-8601 date or date-time: a text with a zone (Z
// or an offset) gives its UTC day, one without its own day. None when the
// text is no such date.
std::optional<QDate> isoDay(const QString& text);
// The date text of a history entry: "01.05.2024", or "30.04 - 02.05.2024"
// for a period over several days; the entry's date (else `today`) when its
// period cannot be read.
QString formatTurnoverDateRange(const TurnoverHistoryEntry& entry, const QDate& today);

// --- creation ----------------------------------------------------------------------

// POST /api/pos/turnover/create, booked for the signed-in account.
json::Object turnoverCreateBody(const QString& date, const QString& branchId, const User& user);
// The German text of any failure of a daily closing's creation.
QString formatTurnoverCreateError(const std::exception_ptr& error);
// The success text of a creation; the count of included orders when the
// answer names it.
QString turnoverCreatedText(std::optional<std::int64_t> includedOrderCount);

// The names of the chosen members, one per id in the order of the ids (an
// id that is not in the list gets an empty name), so that a back end that
// pairs ids and names by position pairs them right.
QStringList staffNamesFor(const std::vector<StaffMember>& staff, const QStringList& chosenIds);
// POST /api/pos/shift-closure/create.
json::Object shiftClosureCreateBody(const QString& date, const QString& branchId, const QStringList& staffIds,
                                    const QStringList& staffNames, const User& user);

// --- printout -----------------------------------------------------------------------

ClosingTotals dailyClosingTotals(const ClosingSummary& summary);
ClosingTotals shiftClosureTotals(const ShiftClosureSummary& summary);
ClosingReportData dailyClosingPrint(const ClosingData& data, std::optional<QString> branchName);
ClosingReportData shiftClosurePrint(const ShiftClosureData& data, std::optional<QString> branchName);

// --- report of a stored daily closing ----------------------------------------------

enum class Tone { normal, positive, negative, special };
enum class BadgeTint { cash, card, neutral, staff, special };

struct ReportRow {
    QString icon;                  // Material icon of the round badge; empty: none
    QString letter;                // a letter in the badge instead of an icon
    BadgeTint tint = BadgeTint::neutral;
    QString title;
    QString subtitle;              // empty: none
    QString value;
    Tone tone = Tone::normal;      // colours the value only
    bool bold = false;
    bool dividerBefore = false;
    bool operator==(const ReportRow&) const = default;
};

struct ReportSection {
    QString key;                   // "payments", "vouchers", "taxes", "cash", "staff", "special", "categories"
    QString heading;
    std::vector<ReportRow> rows;
    bool tinted = false;           // the cash target's card
    QString note;                  // a line under the card; empty: none
    bool operator==(const ReportSection&) const = default;
};

struct ClosingReportModel {
    QString title;                                    // "Tagesabschluss 01.05.2024"
    QString grossRevenue;
    std::array<std::pair<QString, QString>, 4> heroes;   // label, value
    std::optional<QString> cancellations;             // "2 Stornos (€15.00)"
    std::vector<ReportSection> sections;              // only those that apply, in order
};

ClosingReportModel closingReportModel(const ClosingData& data, const QDate& selectedDate);

struct SpecialGroup {
    QString category;
    std::int64_t count = 0;
    std::int64_t totalCents = 0;
    bool operator==(const SpecialGroup&) const = default;
};
// By category (compared exactly), in the order each first occurs.
std::vector<SpecialGroup> groupSpecialTransactions(const std::vector<ClosingSpecialTransaction>& list);
// The Material icon of a payment row: its keyword, else cash or card.
QString paymentIcon(const RevenueByPayment& payment);
// The Material icon of a special-booking category.
QString specialIcon(const QString& category);

// --- shift closure history -----------------------------------------------------------

struct ShiftClosureCardText {
    QString date;       // "01.05.2024", or the entry's date when createdAt cannot be read
    QString detail;     // "3 Rechnungen • Maria Gruber, Lisa Wimmer"
    QString amount;     // "€123.40"
    QString time;       // "18:30" local, or "" when createdAt cannot be read
    bool operator==(const ShiftClosureCardText&) const = default;
};
ShiftClosureCardText shiftClosureCardText(const ShiftClosureHistoryEntry& entry);

}  // namespace closing
}  // namespace vpos
