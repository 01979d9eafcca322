/*
 * Turns closing figures, staff choices and creation failures into screen texts, report rows,
 * printout records and request bodies, without keeping state between calls. Amounts arrive as
 * euros in doubles; where figures are added or subtracted they pass through cents() first and
 * return through euros() for display. closingReportModel() works out the net amount, then calls
 * one section builder per card and appends the cards in screen order. Both kinds of closing share
 * one template for the printout, each bringing its own totals. Failures of a daily closing's
 * creation end in one formatter that sorts them by exception type and prefers the server's own
 * words.
 */
#include "features/closing/models/closing_rules.h"

#include "core/error/error_handler.h"
#include "core/models/date_time.h"
#include "core/models/staff.h"
#include "core/network/api_error.h"
#include "features/map/presentation/amount_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vpos::closing {

namespace {

// In Qt's date formats capital MM is the month and small mm the minutes, so the case of the
// letters matters.
const QString kDate = QStringLiteral("dd.MM.yyyy");

// "+€1.50" from whole cents (never below zero here).
QString plusMoney(std::int64_t amountCents) { return QStringLiteral("+€") + formatPointAmount(euros(amountCents)); }
// Takes an amount of either sign. The absolute value keeps a second minus out of the digits: a
// redeemed 350 and a balance of -350 both give "-€3.50".
QString minusMoney(std::int64_t amountCents)
{
    return QStringLiteral("-€") + formatPointAmount(euros(std::llabs(amountCents)));
}

// A value of the server's error answer as text; none for null.
std::optional<QString> answerText(const std::optional<json::Value>& value)
{
    // The empty optional has to be ruled out first, as the second test dereferences it. An absent
    // key and an explicit null thus count the same.
    if (!value || value->isNull())
        return std::nullopt;
    switch (value->kind()) {
    case json::Kind::String:
        return value->toString();
    case json::Kind::Int:
        return QString::number(value->toInt64());
    case json::Kind::Double:
        return QString::number(value->toDouble());
    case json::Kind::Bool:
        return value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // Arrays and objects have no plain text form, so their JSON is shown as it stands rather
        // than dropped.
        return QString::fromUtf8(value->toJsonText());
    }
}

// Matched as a case-sensitive part of the back end's message, both in server answers and in a
// ClosingFailure. It has to keep the back end's wording, whereas the two texts below are shown to
// the user.
const QString kNoNewOrders = QStringLiteral("No new orders");
const QString kNothingToClose = QStringLiteral("Keine Bestellungen für den Abschluss vorhanden.");
const QString kCreateFailed = QStringLiteral("Fehler beim Erstellen: ");

// Picks the most specific text available: the "no new orders" sentence, then the server's own
// error and details, then a hint for status 400, then the bare status. {"error": "A", "details":
// "B"} becomes "Fehler beim Erstellen: A — B". An answer that is a plain JSON string counts as the
// error.
QString fromServerAnswer(const ApiResponse& answer)
{
    std::optional<QString> error;
    std::optional<QString> details;
    if (answer.data.isObject()) {
        error = answerText(answer.data.find("error"));
        details = answerText(answer.data.find("details"));
    } else if (answer.data.isString()) {
        error = answer.data.toString();
    }
    // Blank parts are left out so that no dangling dash appears. Trimming serves the test alone; a
    // part that is kept goes in unchanged.
    QStringList parts;
    for (const std::optional<QString>& part : {error, details})
        if (part && !part->trimmed().isEmpty())
            parts << *part;
    const QString joined = parts.join(QStringLiteral(" — "));
    // Searched in the joined text, so the phrase is found in the error or in the details. This
    // must precede the general case, which would otherwise show the English phrase behind the
    // failure prefix.
    if (joined.contains(kNoNewOrders))
        return kNothingToClose;
    if (!joined.isEmpty())
        return kCreateFailed + joined;
    // Reached when the answer gave no usable text, so the status code is all there is to go on.
    if (answer.statusCode == 400)
        return kCreateFailed + QStringLiteral("Ungültige Anfrage. Bitte Daten aktualisieren und erneut versuchen.");
    return kCreateFailed + QStringLiteral("Server antwortete mit Status ") + QString::number(answer.statusCode) +
           QLatin1Char('.');
}

// Trimming removes the joining space when one of the names is missing. With both missing the
// result is empty, which turnoverCreateBody() relies on for its fallback.
QString userName(const User& user) { return (user.firstName + QLatin1Char(' ') + user.lastName).trimmed(); }

// Reduces a path-like id to its bare part: "/branch/7" becomes "7", while an id without the prefix
// passes unchanged. The parameter is taken by value because remove() edits the string in place.
QString branchParameter(QString branchId) { return branchId.remove(QStringLiteral("/branch/")); }

}  // namespace

// --- money and counts -------------------------------------------------------------

std::int64_t cents(double euros) { return std::isfinite(euros) ? std::llround(euros * 100.0) : 0; }
// The inverse of cents(), which rounds halves away from zero and reads NaN and infinity as 0. The
// cast makes this a floating-point division: 350 gives 3.5, not 3.
double euros(std::int64_t cents) { return double(cents) / 100.0; }

QString money(double amount) { return QStringLiteral("€") + formatPointAmount(amount); }

// Works on the formatted digits: "-3.50" loses its first character and gets the sign back in front
// of the currency, as "-€3.50".
QString negativeForm(double amount)
{
    const QString digits = formatPointAmount(amount);
    return digits.startsWith(QLatin1Char('-')) ? QStringLiteral("-€") + digits.mid(1) : QStringLiteral("€") + digits;
}

// Only exactly 1 takes the singular, so zero reads "0 Rechnungen".
QString invoiceCount(std::int64_t count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" Rechnung") : QStringLiteral(" Rechnungen"));
}

QString openInvoicesText(std::int64_t paidOrders)
{
    return paidOrders > 0 ? invoiceCount(paidOrders) + QStringLiteral(" ohne Abschluss")
                          : QStringLiteral("Keine offenen Rechnungen");
}

// --- dates -------------------------------------------------------------------------

std::optional<QDate> isoDay(const QString& text)
{
    const std::optional<QDateTime> parsed = parseIsoDateTime(text);
    if (!parsed)
        return std::nullopt;
    // A local time spec means the text named no zone, so its day is taken as written. Otherwise
    // the day can move: "2024-05-01T23:30:00-02:00" is 01:30 UTC on the next day and gives 2 May.
    return parsed->timeSpec() == Qt::LocalTime ? parsed->date() : parsed->toUTC().date();
}

QString formatTurnoverDateRange(const TurnoverHistoryEntry& entry, const QDate& today)
{
    // Each end falls back to the entry's date on its own when it is absent. An end that is present
    // but unreadable is not replaced here; it makes the whole period unreadable and leads to the
    // single date below.
    const std::optional<QDate> from = isoDay(entry.fromDate.value_or(entry.date));
    const std::optional<QDate> to = isoDay(entry.toDate.value_or(entry.date));
    if (!from || !to)
        return isoDay(entry.date).value_or(today).toString(kDate);
    if (*from == *to)
        return from->toString(kDate);
    return from->toString(QStringLiteral("dd.MM")) + QStringLiteral(" - ") + to->toString(kDate);
}

// --- creation ------------------------------------------------------------------------

json::Object turnoverCreateBody(const QString& date, const QString& branchId, const User& user)
{
    // An account without first and last name is booked under its e-mail address, so the closing
    // still names someone.
    QString staffName = userName(user);
    if (staffName.isEmpty())
        staffName = user.email;
    json::Object body = json::object();
    body["date"] = date;
    body["branchId"] = branchParameter(branchId);
    body["staffId"] = idKey(user.id);
    body["staffName"] = staffName;
    body["isAutomated"] = false;
    return body;
}

// Rethrows the stored exception to sort it by type, the standard way to look inside an
// exception_ptr. A null pointer throws nothing and drops through to the last return.
QString formatTurnoverCreateError(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiError& e) {
        // An answer from the server explains more than the general message, so it goes first. An
        // ApiError without a response falls back to the ErrorHandler's text.
        if (e.response())
            return fromServerAnswer(*e.response());
        return kCreateFailed + ErrorHandler::userMessage(e);
    } catch (const ClosingFailure& e) {
        return e.message().contains(kNoNewOrders) ? kNothingToClose : kCreateFailed + e.message();
    } catch (...) {
    }
    // Handles the null pointer and every type not named above: the empty catch-all swallows the
    // exception, and the pointer still holds it for the ErrorHandler.
    return kCreateFailed + ErrorHandler::userMessage(error);
}

QString turnoverCreatedText(std::optional<std::int64_t> includedOrderCount)
{
    QString text = QStringLiteral("Tagesabschluss erfolgreich erstellt!");
    // Tests whether a count is present, not whether it is above zero: 0 adds "0 Bestellungen
    // eingeschlossen.", while a missing count adds nothing.
    if (includedOrderCount)
        text += QLatin1Char(' ') + QString::number(*includedOrderCount) +
                (*includedOrderCount == 1 ? QStringLiteral(" Bestellung eingeschlossen.")
                                          : QStringLiteral(" Bestellungen eingeschlossen."));
    return text;
}

// Searches the staff list once per chosen id and takes the first match. An id chosen twice yields
// its name twice, so the result has as many entries as chosenIds.
QStringList staffNamesFor(const std::vector<StaffMember>& staff, const QStringList& chosenIds)
{
    QStringList names;
    for (const QString& id : chosenIds) {
        QString name;
        for (const StaffMember& member : staff)
            if (member.id == id) {
                name = member.fullName();
                break;
            }
        names << name;
    }
    return names;
}

// Ids and names go out as two parallel arrays whose lengths are not compared here. The caller has
// to pass names in the order of the ids, as staffNamesFor() returns them.
json::Object shiftClosureCreateBody(const QString& date, const QString& branchId, const QStringList& staffIds,
                                    const QStringList& staffNames, const User& user)
{
    json::Object body = json::object();
    body["date"] = date;
    body["branchId"] = branchParameter(branchId);
    // Set before the loop so that an empty selection is still sent as an empty array and the key
    // is present. The same holds for the names below.
    body["staffIds"] = json::array();
    for (const QString& id : staffIds)
        body["staffIds"].push_back(id.toStdString());
    body["staffNames"] = json::array();
    for (const QString& name : staffNames)
        body["staffNames"].push_back(name.toStdString());
    body["createdByStaffId"] = idKey(user.id);
    // Unlike the daily closing there is no fallback to the e-mail address; an account without
    // names sends an empty text.
    body["createdByStaffName"] = userName(user);
    return body;
}

// --- printout -------------------------------------------------------------------------

ClosingTotals dailyClosingTotals(const ClosingSummary& s)
{
    // A daily closing carries no tips; its order count is that of all orders.
    return {.revenue = s.totalRevenue,
            .tax = s.totalTax,
            .tips = 0.0,
            .orderCount = s.totalOrders,
            .cancelledCount = s.canceledOrders,
            .cancelledAmount = s.canceledValue};
}

// Differs from the daily totals in carrying real tips. The order count is again that of all
// orders, so paidOrders does not reach the printout's totals.
ClosingTotals shiftClosureTotals(const ShiftClosureSummary& s)
{
    return {.revenue = s.totalRevenue,
            .tax = s.totalTax,
            .tips = s.totalTips,
            .orderCount = s.totalOrders,
            .cancelledCount = s.canceledOrders,
            .cancelledAmount = s.canceledValue};
}

namespace {
// Works for both closing types because the fields it reads have the same names in each; renaming
// one in a single struct breaks the build. The totals come in ready-made since the two summaries
// differ. The title is read as Latin-1, so it must not hold UTF-8 umlauts.
template <class Closing>
ClosingReportData printOf(const Closing& d, const char* title, ClosingTotals totals, std::optional<QString> branchName)
{
    return {.branchName = std::move(branchName),
            .categorySummaries = d.categorySummary,
            .closingDate = d.date,
            .fromDate = d.fromDate,
            .paymentSummaries = d.paymentSummary,
            .staffSummaries = d.staffSummary,
            .taxSummaries = d.taxSummary,
            .title = QString::fromLatin1(title),
            .toDate = d.toDate,
            .totals = totals};
}
}  // namespace

ClosingReportData dailyClosingPrint(const ClosingData& d, std::optional<QString> branchName)
{
    return printOf(d, kDailyTitle, dailyClosingTotals(d.summary), std::move(branchName));
}

ClosingReportData shiftClosurePrint(const ShiftClosureData& d, std::optional<QString> branchName)
{
    return printOf(d, kShiftTitle, shiftClosureTotals(d.summary), std::move(branchName));
}

// --- report -----------------------------------------------------------------------------

std::vector<SpecialGroup> groupSpecialTransactions(const std::vector<ClosingSpecialTransaction>& list)
{
    // A vector with a linear search keeps the order of first occurrence, which a sorted map would
    // lose.
    std::vector<SpecialGroup> groups;
    for (const ClosingSpecialTransaction& t : list) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const SpecialGroup& g) { return g.category == t.category; });
        if (it == groups.end()) {
            groups.push_back({t.category, 0, 0});
            // push_back may move the elements and invalidate the iterator, so it is taken anew
            // before use.
            it = groups.end() - 1;
        }
        ++it->count;
        // Each booking is rounded to cents before it is added, so binary fractions cannot pile up:
        // 0.10 and 0.20 give 10 + 20 = 30.
        it->totalCents += cents(t.amount);
    }
    return groups;
}

// Compares the whole keyword, ignoring case: "Cash" gives "payments", but "cash_box" matches
// nothing and leaves the choice to the flag. A known keyword wins over the flags, so "card" shows
// a card even when isCash is set.
QString paymentIcon(const RevenueByPayment& payment)
{
    static const std::vector<std::pair<QStringList, const char*>> keywords{
        {{QStringLiteral("money"), QStringLiteral("cash")}, "payments"},
        {{QStringLiteral("credit_card"), QStringLiteral("card")}, "credit_card"},
        {{QStringLiteral("wallet")}, "account_balance_wallet"},
        {{QStringLiteral("qr_code"), QStringLiteral("qr")}, "qr_code"},
        {{QStringLiteral("contactless")}, "contactless"},
        {{QStringLiteral("bank"), QStringLiteral("account_balance")}, "account_balance"},
        {{QStringLiteral("receipt")}, "receipt"},
    };
    if (payment.icon && !payment.icon->isEmpty()) {
        const QString key = payment.icon->toLower();
        for (const auto& [words, icon] : keywords)
            if (words.contains(key))
                return QString::fromLatin1(icon);
    }
    // A method with neither flag also gets the card icon.
    return payment.isCash ? QStringLiteral("payments") : QStringLiteral("credit_card");
}

// Looks for word parts anywhere in the category, unlike paymentIcon(), so "Glasbruch" finds
// "bruch". The order of the table decides when several fit: "Personalgeschenk" gets "badge", as
// "personal" stands before "geschenk".
QString specialIcon(const QString& category)
{
    static const std::vector<std::pair<QStringList, const char*>> parts{
        {{QStringLiteral("eigenverbrauch")}, "restaurant"},
        {{QStringLiteral("personal")}, "badge"},
        {{QStringLiteral("bruch"), QStringLiteral("schwund")}, "broken_image"},
        {{QStringLiteral("verkostung"), QStringLiteral("probe")}, "wine_bar"},
        {{QStringLiteral("marketing"), QStringLiteral("geschenk")}, "card_giftcard"},
        {{QStringLiteral("deposit"), QStringLiteral("pfand")}, "recycling"},
    };
    const QString lower = category.toLower();
    for (const auto& [words, icon] : parts)
        for (const QString& word : words)
            if (lower.contains(word))
                return QString::fromLatin1(icon);
    return QStringLiteral("category");
}

namespace {

// Cash wins over card if both flags are set. The tone follows the rounded cents, so an amount of
// -0.004 rounds to 0 and is not coloured as negative.
ReportSection paymentsSection(const ClosingData& d)
{
    ReportSection s{.key = QStringLiteral("payments"), .heading = QStringLiteral("Zahlungsarten")};
    for (const RevenueByPayment& p : d.revenueByPayment)
        s.rows.push_back({.icon = paymentIcon(p),
                          .tint = p.isCash ? BadgeTint::cash : p.isCard ? BadgeTint::card : BadgeTint::neutral,
                          .title = p.paymentMethod,
                          .subtitle = invoiceCount(p.count),
                          .value = negativeForm(p.amount),
                          .tone = cents(p.amount) < 0 ? Tone::negative : Tone::normal});
    return s;
}

// Decides on both the voucher card and the cash target card. Its two conditions are the ones that
// add the sold and redeemed rows in vouchersSection(), so that card has at least one row whenever
// it is built; keep them in step.
bool hasVouchers(const ClosingSummary& s) { return s.voucherSalesCount > 0 || s.voucherRedeemedTotal > 0; }

ReportSection vouchersSection(const ClosingSummary& sum)
{
    ReportSection s{.key = QStringLiteral("vouchers"), .heading = QStringLiteral("Gutscheine")};
    const std::int64_t sold = cents(sum.voucherSalesTotal);
    const std::int64_t redeemed = cents(sum.voucherRedeemedTotal);
    const bool soldRow = sum.voucherSalesCount > 0;
    const bool redeemedRow = sum.voucherRedeemedTotal > 0;
    if (soldRow)
        s.rows.push_back({.title = QStringLiteral("Verkauft (") + QString::number(sum.voucherSalesCount) + QStringLiteral("x)"),
                          .value = plusMoney(sold),
                          .tone = Tone::positive});
    if (redeemedRow)
        s.rows.push_back({.title = QStringLiteral("Eingelöst"), .value = minusMoney(redeemed), .tone = Tone::negative});
    // A balance says something new only when both rows are there. Sold 50.00 and redeemed 80.00
    // give 5000 - 8000 = -3000, shown as "-€30.00"; equal sums give "+€0.00" in the positive tone.
    if (soldRow && redeemedRow) {
        const std::int64_t balance = sold - redeemed;
        s.rows.push_back({.title = QStringLiteral("Saldo Gutscheine"),
                          .value = balance >= 0 ? plusMoney(balance) : minusMoney(balance),
                          .tone = balance >= 0 ? Tone::positive : Tone::negative,
                          .bold = true,
                          .dividerBefore = true});
    }
    return s;
}

// The net amount is handed in so that the "Netto" row and the figure at the top of the report come
// from one calculation.
ReportSection taxSection(const ClosingData& d, std::int64_t netCents)
{
    ReportSection s{.key = QStringLiteral("taxes"), .heading = QStringLiteral("Steuerübersicht")};
    for (const ClosingTaxSummary& t : d.taxSummary) {
        // The rate is shown as a whole percent, 19.0 as "19". A rate that is not finite shows a
        // question mark instead of "nan" or "inf".
        const QString rate = std::isfinite(t.rate) ? QString::number(std::round(t.rate), 'f', 0) : QStringLiteral("?");
        s.rows.push_back({.title = QStringLiteral("MwSt ") + rate + QLatin1Char('%'), .value = money(t.amount)});
    }
    // Net and gross come from the summary, not from adding up the tax rows above.
    s.rows.push_back({.title = QStringLiteral("Netto"), .value = money(euros(netCents)), .dividerBefore = true});
    s.rows.push_back({.title = QStringLiteral("Brutto"), .value = money(d.summary.totalRevenue), .bold = true});
    return s;
}

ReportSection cashSection(const ClosingSummary& sum)
{
    ReportSection s{.key = QStringLiteral("cash"),
                    .heading = QStringLiteral("Kassen-Soll"),
                    .tinted = true,
                    .note = QStringLiteral("Gutscheinverkäufe erhöhen den Kassenbestand, sind aber kein USt-pflichtiger Umsatz.")};
    // All three are rounded before the sum below. Revenue 100.00, vouchers sold 50.00 and redeemed
    // 20.00 give 10000 + 5000 - 2000 = 13000, shown as "€130.00".
    const std::int64_t revenue = cents(sum.totalRevenue);
    const std::int64_t sold = cents(sum.voucherSalesTotal);
    const std::int64_t redeemed = cents(sum.voucherRedeemedTotal);
    s.rows.push_back({.title = QStringLiteral("Umsatz (Brutto)"), .value = money(sum.totalRevenue)});
    if (sum.voucherSalesTotal > 0)
        s.rows.push_back({.title = QStringLiteral("Gutscheinverkauf"), .value = plusMoney(sold), .tone = Tone::positive});
    if (sum.voucherRedeemedTotal > 0)
        s.rows.push_back({.title = QStringLiteral("Gutschein eingelöst"), .value = minusMoney(redeemed), .tone = Tone::negative});
    s.rows.push_back({.title = QStringLiteral("Kassen-Soll"),
                      .value = money(euros(revenue + sold - redeemed)),
                      .bold = true,
                      .dividerBefore = true});
    return s;
}

ReportSection staffSection(const ClosingData& d)
{
    ReportSection s{.key = QStringLiteral("staff"), .heading = QStringLiteral("Personal")};
    for (const ClosingStaffSummary& m : d.staffSummary) {
        // The badge needs some letter, so a member without a name gets a question mark.
        const QString first = firstCharacter(m.staffName);
        s.rows.push_back({.letter = first.isEmpty() ? QStringLiteral("?") : first.toUpper(),
                          .tint = BadgeTint::staff,
                          .title = m.staffName,
                          .subtitle = invoiceCount(m.orderCount),
                          .value = money(m.amount)});
    }
    return s;
}

ReportSection specialSection(const ClosingData& d)
{
    ReportSection s{.key = QStringLiteral("special"), .heading = QStringLiteral("Sonderbuchungen")};
    std::int64_t total = 0;
    // The total adds the groups' cents, the same values the rows show, so it matches the rows
    // exactly. Bookings without a category form a group of their own and get a label here.
    for (const SpecialGroup& g : groupSpecialTransactions(d.specialTransactions)) {
        total += g.totalCents;
        s.rows.push_back({.icon = specialIcon(g.category),
                          .tint = BadgeTint::special,
                          .title = g.category.isEmpty() ? QStringLiteral("Ohne Kategorie") : g.category,
                          .subtitle = QString::number(g.count) + QLatin1Char('x'),
                          .value = negativeForm(euros(g.totalCents)),
                          .tone = g.totalCents < 0 ? Tone::negative : Tone::special});
    }
    s.rows.push_back({.title = QStringLiteral("Gesamt"),
                      .value = negativeForm(euros(total)),
                      .tone = total < 0 ? Tone::negative : Tone::special,
                      .bold = true,
                      .dividerBefore = true});
    return s;
}

ReportSection categoriesSection(const ClosingData& d)
{
    ReportSection s{.key = QStringLiteral("categories"), .heading = QStringLiteral("Kategorien")};
    // The unit reads the same in singular and plural, so the quantity needs no case for 1.
    for (const ClosingCategorySummary& c : d.categorySummary)
        s.rows.push_back({.title = c.categoryName,
                          .subtitle = QString::number(c.totalQuantity) + QStringLiteral(" Artikel"),
                          .value = money(c.amount)});
    return s;
}

}  // namespace

ClosingReportModel closingReportModel(const ClosingData& d, const QDate& selectedDate)
{
    const ClosingSummary& sum = d.summary;
    // Both figures are rounded before subtracting: 119.00 gross and 19.00 tax give 11900 - 1900 =
    // 10000, shown as "€100.00".
    const std::int64_t net = cents(sum.totalRevenue) - cents(sum.totalTax);
    ClosingReportModel m;
    // The title names the day chosen on the screen, not the date inside the data.
    m.title = QStringLiteral("Tagesabschluss ") + selectedDate.toString(kDate);
    m.grossRevenue = money(sum.totalRevenue);
    // The outer braces are for std::array and its inner array, the next for each pair. The array
    // holds exactly four, so another figure needs a new size in the header too.
    m.heroes = {{{QStringLiteral("Netto"), money(euros(net))},
                 {QStringLiteral("MwSt"), money(sum.totalTax)},
                 {QStringLiteral("Rechnungen"), QString::number(sum.paidOrders)},
                 {QStringLiteral("Ø Bon"), money(sum.averageOrder)}}};
    if (sum.canceledOrders > 0)
        m.cancellations = QString::number(sum.canceledOrders) +
                          (sum.canceledOrders == 1 ? QStringLiteral(" Storno") : QStringLiteral(" Stornos")) +
                          QStringLiteral(" (") + money(sum.canceledValue) + QLatin1Char(')');
    // The order of these blocks is the order of the cards on the screen.
    if (!d.revenueByPayment.empty())
        m.sections.push_back(paymentsSection(d));
    if (hasVouchers(sum))
        m.sections.push_back(vouchersSection(sum));
    // taxSection() adds net and gross even without tax rows, so this test is what keeps a card
    // with those two alone off the screen.
    if (!d.taxSummary.empty())
        m.sections.push_back(taxSection(d, net));
    if (hasVouchers(sum))
        m.sections.push_back(cashSection(sum));
    if (!d.staffSummary.empty())
        m.sections.push_back(staffSection(d));
    // specialSection() likewise ends with a total in any case; without this test a day with no
    // special bookings would show a lone zero.
    if (!d.specialTransactions.empty())
        m.sections.push_back(specialSection(d));
    if (!d.categorySummary.empty())
        m.sections.push_back(categoriesSection(d));
    return m;
}

// --- shift closure history --------------------------------------------------------------

ShiftClosureCardText shiftClosureCardText(const ShiftClosureHistoryEntry& e)
{
    ShiftClosureCardText t;
    const std::optional<QDateTime> created = parseIsoDateTime(e.createdAt);
    if (created) {
        // Date and time are taken from the same local moment so that they agree. At two hours
        // ahead of UTC, 22:30Z on 30 April shows as 01.05.2024 and 00:30.
        const QDateTime local = created->toLocalTime();
        t.date = local.toString(kDate);
        t.time = local.toString(QStringLiteral("HH:mm"));
    } else {
        // The entry's date is shown as the back end wrote it, without reformatting, and the time
        // stays empty.
        t.date = e.date;
    }
    t.detail = invoiceCount(e.totalOrders);
    // The separator is added together with the names, so a closure without staff ends at the
    // invoice count.
    if (!e.staffNames.isEmpty())
        t.detail += QStringLiteral(" • ") + e.staffNames.join(QStringLiteral(", "));
    t.amount = money(e.totalRevenue);
    return t;
}

}  // namespace vpos::closing
