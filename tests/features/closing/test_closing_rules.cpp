// The closings' rules: German texts of a failed creation, date texts of the
// history, the report's rows (vouchers, cash target, special bookings,
// icons), the printout's records, and the creation requests.
#include "core/network/api_error.h"
#include "features/closing/models/closing_rules.h"

#include "test_main.h"

#include <QtTest>

#include <nlohmann/json.hpp>

using namespace vpos;
using namespace vpos::closing;

// Lets exception_ptr be a column of a data table. The macro specialises a Qt template and so must
// stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Packs a status and body the way a rejected request reports them. As an exception_ptr it fits one
// table column together with ClosingFailure and FormatError, and each keeps its own type for the
// formatter to tell apart.
std::exception_ptr answered(int status, const nlohmann::ordered_json& body)
{
    // The body need not be an object: rows below also pass a plain text and null.
    ApiResponse response{.statusCode = status, .data = json::Value::fromObject(body)};
    return std::make_exception_ptr(ApiError(ApiErrorKind::BadResponse, QStringLiteral("bad response"), response));
}

// All lists stay empty, so a test sees just the sections that its summary or its own additions
// bring about.
ClosingData withSummary(ClosingSummary summary)
{
    ClosingData d;
    d.date = QStringLiteral("2024-05-01");
    d.summary = summary;
    return d;
}

// The result points into `m`, so the model must be a named object that outlives it, and the
// pointer is void once `m` is assigned anew. Null means the report has no such section.
const ReportSection* sectionOf(const ClosingReportModel& m, const char* key)
{
    for (const ReportSection& s : m.sections)
        if (s.key == QLatin1String(key))
            return &s;
    return nullptr;
}

// A missing section gives an empty list, so the comparison fails with a readable message instead
// of crashing on null.
QStringList texts(const ReportSection* section)
{
    QStringList out;
    if (section)
        for (const ReportRow& row : section->rows)
            out << row.title + QStringLiteral(" = ") + row.value;
    return out;
}

// The default email matters where both names are empty, because the request then uses it as the
// staff name.
User user(const char* id, const char* first, const char* last, const char* email = "anna@gasthaus.at")
{
    return User{.id = id, .email = email, .firstName = first, .lastName = last};
}

// Listed in the order 1, 2, 3; the request tests ask for other orders to show that the list's
// order has no influence.
std::vector<StaffMember> staffList()
{
    return {StaffMember{"/staff/1", "Maria", "Gruber", "", QStringLiteral("1234")},
            StaffMember{"/staff/2", "Thomas", "Berger", "", std::nullopt},
            StaffMember{"/staff/3", "Lisa", "Wimmer", "", QStringLiteral("4711")}};
}

}  // namespace

// The functions under test are called with plain records, and a day they need is passed in as a
// QDate, so the expected texts do not depend on when the tests run.
class ClosingRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "No new orders" in either the error or the details replaces the whole message, prefix
    // included. Otherwise the text is the prefix plus the server's own parts, or, without any, a
    // sentence chosen by status or kind of failure.
    void createErrorTexts_data()
    {
        using J = nlohmann::ordered_json;
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing to close") << answered(400, J{{"error", "No new orders to close"}})
                                          << "Keine Bestellungen für den Abschluss vorhanden.";
        // Found in the details with status 409 as well, so neither the error key nor status 400 is
        // a condition.
        QTest::newRow("nothing to close in the details") << answered(409, J{{"error", "Konflikt"}, {"details", "No new orders"}})
                                                         << "Keine Bestellungen für den Abschluss vorhanden.";
        QTest::newRow("error and details") << answered(500, J{{"error", "DB"}, {"details", "timeout"}})
                                           << "Fehler beim Erstellen: DB — timeout";
        // Blanks decide whether a part counts, but a part that counts is not trimmed. The details
        // drop out as blank, and " DB " after the prefix gives two spaces before DB and one behind
        // it.
        QTest::newRow("parts are joined untrimmed") << answered(500, J{{"error", " DB "}, {"details", "   "}})
                                                    << "Fehler beim Erstellen:  DB ";
        QTest::newRow("details as a number") << answered(422, J{{"details", 42}}) << "Fehler beim Erstellen: 42";
        QTest::newRow("text body") << answered(502, J("Bad Gateway")) << "Fehler beim Erstellen: Bad Gateway";
        // Status 400 has a sentence of its own; 503 below gets the general one with its number.
        QTest::newRow("400 without body") << answered(400, J(nullptr))
                                          << "Fehler beim Erstellen: Ungültige Anfrage. Bitte Daten aktualisieren und erneut versuchen.";
        QTest::newRow("blank error counts as absent")
            << answered(400, J{{"error", "  "}})
            << "Fehler beim Erstellen: Ungültige Anfrage. Bitte Daten aktualisieren und erneut versuchen.";
        QTest::newRow("503 without body") << answered(503, J(nullptr)) << "Fehler beim Erstellen: Server antwortete mit Status 503.";
        // No response is attached, so the kind of the error is all there is to choose a text from.
        QTest::newRow("no answer at all")
            << std::make_exception_ptr(ApiError(ApiErrorKind::ReceiveTimeout, QStringLiteral("timeout")))
            << "Fehler beim Erstellen: Die Anfrage hat zu lange gedauert. Bitte versuchen Sie es erneut.";
        QTest::newRow("not signed in") << std::make_exception_ptr(ClosingFailure(QStringLiteral("Nicht angemeldet")))
                                       << "Fehler beim Erstellen: Nicht angemeldet";
        // Record, key and reason are for developers; the user's text contains none of them.
        QTest::newRow("unreadable answer")
            << std::make_exception_ptr(json::FormatError(QStringLiteral("TurnoverCreated"), QStringLiteral("turnoverId"),
                                                         QStringLiteral("Text erwartet")))
            << "Fehler beim Erstellen: Die Antwort des Servers konnte nicht gelesen werden.";
    }
    void createErrorTexts()
    {
        QFETCH(std::exception_ptr, error);
        QTEST(formatTurnoverCreateError(error), "text");
    }

    // The text comes from the period if it can be read, else from the entry's date, else from the
    // day the caller passes. An empty cell for "from" or "to" stands for a missing value.
    void dateRanges_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("text");
        QTest::newRow("one day") << "2024-05-01" << "" << "" << "01.05.2024";
        // The start is written without its year.
        QTest::newRow("period over days") << "2024-05-02" << "2024-04-30" << "2024-05-02" << "30.04 - 02.05.2024";
        // The comparison is by calendar day, so 08:00 and 23:30 on 1 May shrink to a single date.
        QTest::newRow("same day, other times") << "2024-05-01" << "2024-05-01T08:00:00" << "2024-05-01T23:30:00" << "01.05.2024";
        // 23:30 at +02:00 is 21:30 UTC, still 30 April, while the end falls on 1 May, so two days
        // are shown.
        QTest::newRow("a zone is read as UTC") << "2024-05-01" << "2024-04-30T23:30:00+02:00" << "2024-05-01T10:00:00Z"
                                               << "30.04 - 01.05.2024";
        QTest::newRow("unreadable period") << "2024-05-01" << "gestern" << "" << "01.05.2024";
        // Falls through to the fixed day given in dateRanges(), 14 March 2026.
        QTest::newRow("nothing readable") << "kein Datum" << "" << "" << "14.03.2026";
    }
    void dateRanges()
    {
        QFETCH(QString, date);
        QFETCH(QString, from);
        QFETCH(QString, to);
        TurnoverHistoryEntry e{.id = "/turnover/1", .date = date, .createdAt = "x"};
        // The optional stays unset for an empty cell; assigning "" would test an unreadable period
        // instead of a missing one.
        if (!from.isEmpty())
            e.fromDate = from;
        if (!to.isEmpty())
            e.toDate = to;
        QTEST(formatTurnoverDateRange(e, QDate(2026, 3, 14)), "text");
    }

    // Two forms for negative amounts: money() writes the sign after the euro sign, negativeForm()
    // before it.
    void moneyAndCounts()
    {
        QCOMPARE(money(1234.5), QStringLiteral("€1234.50"));
        QCOMPARE(money(-3.5), QStringLiteral("€-3.50"));
        QCOMPARE(negativeForm(-3.5), QStringLiteral("-€3.50"));
        // The sign is decided after rounding to cents: -0.001 becomes 0.00 and must not show as
        // "-€0.00".
        QCOMPARE(negativeForm(-0.001), QStringLiteral("€0.00"));
        QCOMPARE(negativeForm(12), QStringLiteral("€12.00"));
        QCOMPARE(openInvoicesText(0), QStringLiteral("Keine offenen Rechnungen"));
        QCOMPARE(openInvoicesText(1), QStringLiteral("1 Rechnung ohne Abschluss"));
        QCOMPARE(openInvoicesText(3), QStringLiteral("3 Rechnungen ohne Abschluss"));
        QCOMPARE(turnoverCreatedText(12), QStringLiteral("Tagesabschluss erfolgreich erstellt! 12 Bestellungen eingeschlossen."));
        QCOMPARE(turnoverCreatedText(1), QStringLiteral("Tagesabschluss erfolgreich erstellt! 1 Bestellung eingeschlossen."));
        // An unknown number of orders drops the second sentence instead of claiming 0.
        QCOMPARE(turnoverCreatedText(std::nullopt), QStringLiteral("Tagesabschluss erfolgreich erstellt!"));
    }

    // The head of the report: net in cents, cancellations singular and plural.
    void reportHead()
    {
        ClosingSummary s{.paidOrders = 10, .canceledOrders = 1, .totalRevenue = 100.1, .totalTax = 16.7, .averageOrder = 10.01,
                         .canceledValue = 7.5};
        // The title follows the day passed in, not the record's own date, which withSummary() sets
        // to 1 May.
        ClosingReportModel m = closingReportModel(withSummary(s), QDate(2024, 4, 30));
        QCOMPARE(m.title, QStringLiteral("Tagesabschluss 30.04.2024"));
        QCOMPARE(m.grossRevenue, QStringLiteral("€100.10"));
        QCOMPARE(m.heroes[0].second, QStringLiteral("€83.40"));   // 100.1 - 16.7 in doubles is 83.39999...
        // This is the paid count; totalOrders was left at 0 in this summary.
        QCOMPARE(m.heroes[2].second, QStringLiteral("10"));
        QCOMPARE(*m.cancellations, QStringLiteral("1 Storno (€7.50)"));
        // Totals alone open no section: there is tax in the summary, but no tax rows and no
        // vouchers.
        QVERIFY(m.sections.empty());
        s.canceledOrders = 2;
        s.canceledValue = 15;
        QCOMPARE(*closingReportModel(withSummary(s), QDate()).cancellations, QStringLiteral("2 Stornos (€15.00)"));
        s.canceledOrders = 0;
        // The count decides: with 0 cancellations the line is gone although canceledValue is still
        // 15.
        QVERIFY(!closingReportModel(withSummary(s), QDate()).cancellations);
    }

    // The cash target is revenue plus vouchers sold minus vouchers redeemed. The cash section
    // appears together with the voucher section.
    void vouchersAndCashTarget()
    {
        // Two sold for 50, nothing redeemed: only the sold row; the cash target grows by 50.
        ClosingReportModel m = closingReportModel(
            withSummary({.totalRevenue = 200, .voucherSalesTotal = 50, .voucherSalesCount = 2}), QDate());
        // With nothing redeemed there is no balance row either, since it would just repeat the
        // sold amount.
        QCOMPARE(texts(sectionOf(m, "vouchers")), QStringList{"Verkauft (2x) = +€50.00"});
        QCOMPARE(texts(sectionOf(m, "cash")),
                 (QStringList{"Umsatz (Brutto) = €200.00", "Gutscheinverkauf = +€50.00", "Kassen-Soll = €250.00"}));
        QVERIFY(sectionOf(m, "cash")->tinted);
        QVERIFY(!sectionOf(m, "cash")->note.isEmpty());

        // One sold for 20, 30 redeemed: a negative balance in red, target revenue - 10.
        m = closingReportModel(withSummary({.totalRevenue = 100, .voucherSalesTotal = 20, .voucherSalesCount = 1,
                                            .voucherRedeemedTotal = 30}),
                               QDate());
        // Sold 20 minus redeemed 30 gives the balance -10, and 100 - 10 gives the target of 90
        // checked below.
        QCOMPARE(texts(sectionOf(m, "vouchers")),
                 (QStringList{"Verkauft (1x) = +€20.00", "Eingelöst = -€30.00", "Saldo Gutscheine = -€10.00"}));
        QCOMPARE(sectionOf(m, "vouchers")->rows.back().tone, Tone::negative);
        QVERIFY(sectionOf(m, "vouchers")->rows.back().dividerBefore);
        QCOMPARE(texts(sectionOf(m, "cash")).back(), QStringLiteral("Kassen-Soll = €90.00"));

        // Sales total without a count and nothing redeemed: no voucher section at all.
        m = closingReportModel(withSummary({.totalRevenue = 100, .voucherSalesTotal = 20}), QDate());
        // A count of 0 means no sale, so the total of 20 neither shows nor raises the cash target.
        QVERIFY(!sectionOf(m, "vouchers") && !sectionOf(m, "cash"));
    }

    // Sections in their order, only those the closing has; taxes end with net and gross.
    void sectionsAndRows()
    {
        ClosingData d = withSummary({.paidOrders = 3, .totalRevenue = 119, .totalTax = 19});
        // Three kinds of row: cash with a known icon word, card with an unknown one, and neither
        // cash nor card without an icon.
        d.revenueByPayment = {{"Bar", 1, 50, true, false, QStringLiteral("CASH")},
                              {"Karte", 2, -3.5, false, true, QStringLiteral("credit card")},
                              {"Scheck", 1, 1, false, false, std::nullopt}};
        // The rate 12.5 is there for the label's rounding, the amount 0 to show that such a row is
        // kept.
        d.taxSummary = {{19.0, 19}, {12.5, 0}};
        // An empty name and an accented small letter are the two hard cases for the letter badge.
        d.staffSummary = {{"", 1, 10}, {"éva", 2, 20}};
        d.specialTransactions = {{5, "Bruch"}, {3, "Eigenverbrauch"}, {2, "Bruch"}};
        d.categorySummary = {{"Bier", 4, 18}};
        const ClosingReportModel m = closingReportModel(d, QDate());
        QStringList keys;
        for (const ReportSection& s : m.sections)
            keys << s.key;
        // No vouchers were set, so "vouchers" and "cash" are absent here.
        QCOMPARE(keys, (QStringList{"payments", "taxes", "staff", "special", "categories"}));

        const ReportSection* payments = sectionOf(m, "payments");
        QCOMPARE(payments->rows[0].icon, QStringLiteral("payments"));       // "CASH": a keyword in any case
        QCOMPARE(payments->rows[0].tint, BadgeTint::cash);
        QCOMPARE(payments->rows[0].subtitle, QStringLiteral("1 Rechnung"));
        QCOMPARE(payments->rows[1].icon, QStringLiteral("credit_card"));    // "credit card": no keyword, a card
        QCOMPARE(payments->rows[1].value, QStringLiteral("-€3.50"));
        QCOMPARE(payments->rows[1].tone, Tone::negative);
        QCOMPARE(payments->rows[1].subtitle, QStringLiteral("2 Rechnungen"));
        QCOMPARE(payments->rows[2].tint, BadgeTint::neutral);

        // 12.5 is rounded up to 13 in the label. Net is the summary's 119 - 19, so it fits the
        // head of the report.
        QCOMPARE(texts(sectionOf(m, "taxes")),
                 (QStringList{"MwSt 19% = €19.00", "MwSt 13% = €0.00", "Netto = €100.00", "Brutto = €119.00"}));
        QCOMPARE(sectionOf(m, "staff")->rows[0].letter, QStringLiteral("?"));
        // Upper-casing has to work on Unicode characters; handling single UTF-8 bytes would break
        // the accented letter.
        QCOMPARE(sectionOf(m, "staff")->rows[1].letter, QStringLiteral("É"));
        // The two "Bruch" bookings merge to 5 + 2 = 7, and the closing row adds the groups: 7 + 3
        // = 10.
        QCOMPARE(texts(sectionOf(m, "special")), (QStringList{"Bruch = €7.00", "Eigenverbrauch = €3.00", "Gesamt = €10.00"}));
        QCOMPARE(sectionOf(m, "special")->rows[0].subtitle, QStringLiteral("2x"));
        // Compared with specialIcon() itself, so a change of glyph does not break this test.
        QCOMPARE(sectionOf(m, "special")->rows[0].icon, specialIcon(QStringLiteral("Bruch")));
        QCOMPARE(sectionOf(m, "categories")->rows[0].subtitle, QStringLiteral("4 Artikel"));
    }

    // Bookings are grouped by category and summed in whole cents, which keeps sums of doubles
    // exact.
    void specialBookings()
    {
        const std::vector<SpecialGroup> groups =
            groupSpecialTransactions({{-5, "Pfand"}, {1.1, "pfand"}, {2.2, "Pfand"}, {0.1, ""}, {0.2, ""}});
        QCOMPARE(groups.size(), size_t(3));   // exact comparison: "pfand" is a group of its own
        // -500 + 220 = -280 cents from two bookings; the 1.1 under "pfand" stays out.
        QCOMPARE(groups[0], (SpecialGroup{"Pfand", 2, -280}));
        QCOMPARE(groups[2], (SpecialGroup{"", 2, 30}));   // 0.1 + 0.2 in cents, not 0.30000000000000004

        ClosingData d = withSummary({});
        d.specialTransactions = {{-5, "Schwund"}};
        const ClosingReportModel model = closingReportModel(d, QDate());
        // `model` is a named local because sectionOf() returns a pointer into it.
        const ReportSection* s = sectionOf(model, "special");
        // The last row must carry a negative sum with the sign in front and in the negative tone,
        // like a payment row.
        QCOMPARE(s->rows.back().value, QStringLiteral("-€5.00"));
        QCOMPARE(s->rows.back().tone, Tone::negative);

        // Words are searched inside the category in any case, so a compound such as
        // "Personalessen" is found by "personal".
        QCOMPARE(specialIcon("Personalessen"), specialIcon("personal"));
        // Both words occur in this category and "eigenverbrauch" wins, so its check has to come
        // before the one for "personal".
        QCOMPARE(specialIcon("Eigenverbrauch Personal"), specialIcon("eigenverbrauch"));
        // Without this, the comparisons above would also hold if every category got the same icon.
        QVERIFY(specialIcon("Personalessen") != specialIcon("Eigenverbrauch"));
        QCOMPARE(specialIcon("Warenprobe"), specialIcon("Verkostung"));
        QCOMPARE(specialIcon("Kundengeschenk"), specialIcon("Marketing"));
        QCOMPARE(specialIcon("Pfandrückgabe"), specialIcon("deposit"));
        // The fallback when no word matches.
        QCOMPARE(specialIcon("Sonstiges"), QStringLiteral("category"));
    }

    void paymentIcons_data()
    {
        // In the rows with a known word, isCash is set against it: "money" with false, "Card" with
        // true. A lookup that ignored the word and went by the flag would give the other glyph.
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("isCash");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("money") << "money" << false << "payments";
        QTest::newRow("card") << "Card" << true << "credit_card";
        QTest::newRow("wallet") << "wallet" << true << "account_balance_wallet";
        QTest::newRow("qr") << "qr" << true << "qr_code";
        QTest::newRow("contactless") << "contactless" << true << "contactless";
        QTest::newRow("bank") << "account_balance" << true << "account_balance";
        QTest::newRow("receipt") << "receipt" << true << "receipt";
        // From here the word decides nothing and the flag does: cash gives "payments", otherwise
        // "credit_card". An empty icon counts as unknown.
        QTest::newRow("unknown, cash") << "coins" << true << "payments";
        QTest::newRow("empty, not cash") << "" << false << "credit_card";
    }
    void paymentIcons()
    {
        QFETCH(QString, icon);
        QFETCH(bool, isCash);
        QTEST(paymentIcon({.paymentMethod = "x", .isCash = isCash, .icon = icon}), "glyph");
    }

    // The printout: all orders, no tips, the rows as they came.
    void printRecords()
    {
        // Total and paid orders differ, as do the two payment lists, so a mix-up of sources shows
        // in the checks.
        ClosingData d = withSummary({.totalOrders = 12, .paidOrders = 10, .canceledOrders = 2, .totalRevenue = 99,
                                     .totalTax = 9, .canceledValue = 4});
        d.fromDate = QStringLiteral("2024-05-01T08:00:00Z");
        d.paymentSummary = {{"Bar", 10, 99}};
        d.revenueByPayment = {{"Karte", 1, 1}};
        const ClosingReportData print = dailyClosingPrint(d, QStringLiteral("Wien"));
        QCOMPARE(print.title, QStringLiteral("TAGESABSCHLUSS"));
        QCOMPARE(print.totals.orderCount, 12);
        // A day's summary is set up here without tips and the printout shows 0; a shift's summary
        // has its own, checked below.
        QCOMPARE(print.totals.tips, 0.0);
        QCOMPARE(print.totals.cancelledCount, 2);
        QCOMPARE(print.totals.cancelledAmount, 4.0);
        QCOMPARE(print.paymentSummaries.size(), size_t(1));
        // The printout takes paymentSummary; the "Karte" row of revenueByPayment must not slip in.
        QCOMPARE(print.paymentSummaries[0].paymentMethod, QStringLiteral("Bar"));
        QCOMPARE(print.fromDate, d.fromDate);
        QVERIFY(!print.toDate);

        ShiftClosureData s{.date = "2024-05-01",
                           .summary = {.totalOrders = 4, .paidOrders = 3, .canceledOrders = 1, .totalRevenue = 40,
                                       .totalTax = 6, .totalTips = 2.5, .canceledValue = 3}};
        const ClosingReportData shift = shiftClosurePrint(s, std::nullopt);
        QCOMPARE(shift.title, QStringLiteral("ZWISCHENABSCHLUSS"));
        QCOMPARE(shift.totals.tips, 2.5);
        // All 4 orders, not the 3 paid ones, as in the daily printout.
        QCOMPARE(shift.totals.orderCount, 4);
    }

    // Ids given as paths are cut to their last part, "/branch/wien" to "wien", while a bare id
    // such as "7" passes unchanged.
    void turnoverRequest()
    {
        const json::Object body = turnoverCreateBody("2024-05-01", "/branch/wien", user("/user/42", " Anna", "Berger "));
        // Comparing the dumped text also fixes the order of the keys and the JSON types. The outer
        // blanks of " Anna" and "Berger " are gone, and one space joins the names.
        QCOMPARE(QByteArray::fromStdString(body.dump()),
                 QByteArray(R"({"date":"2024-05-01","branchId":"wien","staffId":"42","staffName":"Anna Berger","isAutomated":false})"));
        const json::Object noName = turnoverCreateBody("2024-05-01", "wien", user("7", "", ""));
        // With both names empty the email steps in, so the request still says who created the
        // closing.
        QCOMPARE(noName["staffName"].get<std::string>(), std::string("anna@gasthaus.at"));
        QCOMPARE(noName["staffId"].get<std::string>(), std::string("7"));
    }

    // Names in the order of the ids, whatever the order of the list.
    void shiftClosureRequests_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one") << QStringList{"/staff/2"} << QStringList{"Thomas Berger"};
        QTest::newRow("two, the later first") << QStringList{"/staff/3", "/staff/1"} << QStringList{"Lisa Wimmer", "Maria Gruber"};
        QTest::newRow("three") << QStringList{"/staff/2", "/staff/3", "/staff/1"}
                               << QStringList{"Thomas Berger", "Lisa Wimmer", "Maria Gruber"};
        // An unknown id yields an empty name and is not skipped, because ids and names are paired
        // by position: skipping would put Maria's name beside /staff/9.
        QTest::newRow("one gone from the list") << QStringList{"/staff/9", "/staff/1"} << QStringList{"", "Maria Gruber"};
    }
    void shiftClosureRequests()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, names);
        QCOMPARE(staffNamesFor(staffList(), chosen), names);
        // The creator has no last name here; the name must come out as "Anna" without a trailing
        // space.
        const json::Object body = shiftClosureCreateBody("2024-05-01", "/branch/wien", chosen, names, user("/user/42", "Anna", ""));
        QStringList ids;
        for (const auto& id : body["staffIds"])
            ids << QString::fromStdString(id.get<std::string>());
        // The staff ids go out as full paths in the chosen order, unlike branchId and
        // createdByStaffId, which are shortened.
        QCOMPARE(ids, chosen);
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        // Iteration follows insertion, so this pins the order in which the body is built.
        QCOMPARE(keys, (QStringList{"date", "branchId", "staffIds", "staffNames", "createdByStaffId", "createdByStaffName"}));
        QCOMPARE(body["branchId"].get<std::string>(), std::string("wien"));
        QCOMPARE(body["createdByStaffId"].get<std::string>(), std::string("42"));
        QCOMPARE(body["createdByStaffName"].get<std::string>(), std::string("Anna"));
    }

    // Date and time on the card come from createdAt in local time, the detail line from the count
    // and the staff names.
    void shiftClosureCards()
    {
        ShiftClosureHistoryEntry e{.id = "/shift-closure/1", .date = "2024-05-01", .createdAt = "2024-05-01T16:30:00Z",
                                   .totalRevenue = 123.4, .totalOrders = 1, .staffNames = {"Maria Gruber", "Lisa Wimmer"}};
        ShiftClosureCardText t = shiftClosureCardText(e);
        // The expected texts go through the same conversion to local time, so the test holds in
        // whatever zone it runs; "16:30" written out would not.
        const QDateTime local = QDateTime(QDate(2024, 5, 1), QTime(16, 30), Qt::UTC).toLocalTime();
        QCOMPARE(t.date, local.toString("dd.MM.yyyy"));
        QCOMPARE(t.time, local.toString("HH:mm"));
        QCOMPARE(t.amount, QStringLiteral("€123.40"));
        QCOMPARE(t.detail, QStringLiteral("1 Rechnung • Maria Gruber, Lisa Wimmer"));
        e.createdAt = QStringLiteral("gestern");
        e.staffNames.clear();
        e.totalOrders = 3;
        t = shiftClosureCardText(e);
        // An unreadable createdAt leaves the entry's date text as it came, not reformatted, and an
        // empty time.
        QCOMPARE(t.date, QStringLiteral("2024-05-01"));
        QCOMPARE(t.time, QString());
        // Without names the bullet goes too, so no separator is left hanging.
        QCOMPARE(t.detail, QStringLiteral("3 Rechnungen"));
    }
};

VPOS_TEST_MAIN(ClosingRulesTest)
#include "test_closing_rules.moc"
