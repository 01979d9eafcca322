// The daily closing screen against the fake back end: the open figures of
// the day, the history and the report of a closing, the creation with and
// without its printout (decoded from the fake printer), its German failure
// texts, one tap one request, and work that goes on when the screen goes.
#include "core/providers/app_runs_provider.h"
#include "features/closing/presentation/closing_report_view.h"
#include "features/closing/presentation/closing_screen.h"
#include "features/closing/presentation/closing_widgets.h"
#include "shared/widgets/material_button.h"

#include "closing_bed.h"
#include "escpos_decoder.h"
#include "test_main.h"
#include "ui/touch_checks.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

namespace {

// The date text is passed on unchecked and createdAt is built by appending a time to it, so a test
// can hand in an unreadable date such as "kein Datum" and get a card whose day cannot be parsed.
// Staff, automated and canceled default to the plain case: no name, not automated, no
// cancellations.
Json historyEntry(const char* id, const char* date, double revenue, int orders, const char* status, const char* staff = "",
                  bool automated = false, int canceled = 0)
{
    return Json{{"id", id},          {"date", date},         {"createdAt", std::string(date) + "T23:10:00Z"},
                {"totalRevenue", revenue}, {"totalOrders", orders}, {"totalCanceledOrders", canceled},
                {"staffName", staff}, {"status", status},    {"isAutomated", automated}};
}

// A stored closing with every section filled.
Json fullClosing(const char* date)
{
    // The figures agree with each other, so the expected texts can be worked out from them: 10
    // paid and 2 canceled make 12 orders, 350.50 in cash and 130 by card make 480.50, 480.50 / 10
    // is the average of 48.05, and the taxes 30.10 + 40 make 70.10. Change one and the report and
    // printout checks have to follow. The payments stand here twice, as revenueByPayment and as
    // paymentSummary; a closing with nothing but the first prints no payment section, see
    // printoutWithoutSections.
    return Json{{"date", date},
                {"fromDate", std::string(date) + "T08:00:00"},
                {"toDate", std::string(date) + "T23:00:00"},
                {"summary", {{"totalOrders", 12}, {"paidOrders", 10}, {"canceledOrders", 2}, {"totalRevenue", 480.5},
                             {"totalTax", 70.1}, {"averageOrder", 48.05}, {"canceledValue", 15}, {"voucherSalesTotal", 20},
                             {"voucherSalesCount", 1}, {"voucherRedeemedTotal", 30}}},
                {"revenueByPayment", Json::array({{{"paymentMethod", "Bar"}, {"count", 7}, {"amount", 350.5}, {"isCash", true}, {"icon", "cash"}},
                                                  {{"paymentMethod", "Bankomat"}, {"count", 3}, {"amount", 130}, {"isCard", true}}})},
                {"paymentSummary", Json::array({{{"paymentMethodName", "Bar"}, {"orderCount", 7}, {"totalAmount", 350.5}},
                                                {{"paymentMethodName", "Bankomat"}, {"orderCount", 3}, {"totalAmount", 130}}})},
                {"taxSummary", Json::array({{{"rate", 10}, {"amount", 30.1}}, {{"rate", 20}, {"amount", 40}}})},
                {"staffSummary", Json::array({{{"staffName", "Maria Gruber"}, {"orderCount", 10}, {"totalRevenue", 480.5}}})},
                {"categorySummary", Json::array({{{"categoryName", "Bier"}, {"totalQuantity", 30}, {"totalRevenue", 150}}})},
                {"specialTransactions", Json::array({{{"category", "Bruch"}, {"amount", 5}}, {{"category", "Eigenverbrauch"}, {"amount", 3}}})}};
}

// Searches all descendants of root by object name and skips the hidden ones, so comparing with a
// one-element list also proves that exactly one such label can be seen. Nothing found gives an
// empty list, which is why callers read it with value(0): that yields an empty string instead of
// an access out of range.
QStringList labelTexts(QWidget* root, const QString& name)
{
    QStringList out;
    for (auto* label : root->findChildren<QLabel*>(name))
        if (label->isVisible())
            out << label->text();
    return out;
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so no test sees
// another's requests, print jobs or log lines. A test fills the bed's answer fields, calls
// start(), opens the screen, acts and then waits for the outcome. The usual routes read those
// fields when a request comes in, so a field changed in the middle of a test takes effect with the
// next load.
class ClosingScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ClosingBed> b;

    // Returns once the header has its result. The history comes by a request of its own and is not
    // waited for here, so a test that needs the cards has to wait for them itself.
    ClosingScreen* openClosing()
    {
        ClosingScreen* screen = b->open<ClosingScreen>(routes::closing(QStringLiteral("wien")));
        // Either outcome ends the wait: the create button stands for loaded figures, the header
        // error for a failed load. Waiting for the button alone would time out in failuresInPlace.
        waitFor([&] { return b->f->shown(QStringLiteral("closingCreate")) || b->f->shown(QStringLiteral("closingHeaderError")); },
                QStringLiteral("the open figures"));
        b->f->harness().settle(30);
        return screen;
    }
    void openFiguresWith3Invoices()
    {
        // 96.40 is what the two payments below add up to: 99.90 - 3.50.
        b->openFigures = ClosingBed::figures(3, 96.4);
        // Replaces the computed 96.4 / 3 = 32.1333... with an amount already rounded to cents.
        b->openFigures["summary"]["averageOrder"] = 32.13;
        // The negative amount is there for the chips: it must come out as "-€3.50" and be flagged.
        b->openFigures["revenueByPayment"] =
            Json::array({{{"paymentMethod", "Bar"}, {"count", 2}, {"amount", 99.9}}, {{"paymentMethod", "Karte"}, {"count", 1}, {"amount", -3.5}}});
        // Two bookings of one category, so counting bookings gives 2 and counting categories would
        // give 1.
        b->openFigures["specialTransactions"] = Json::array({{{"category", "Bruch"}, {"amount", 2}}, {{"category", "Bruch"}, {"amount", 1}}});
    }
    // Taps "Tagesabschluss erstellen" and answers the dialog.
    void create(const char* answer)
    {
        b->f->tap(QStringLiteral("closingCreate"));
        // The answer is the object name of a button in the dialog. The dialog need not be open
        // yet, since tapInDialog waits until that button exists.
        b->tapInDialog(QString::fromLatin1(answer));
    }
    // jobs counts from 1 and must not be less: the wait ends when that many jobs have reached the
    // printer, and the last of them is decoded, so waitForPrint(1) reads index 0.
    printout::PrintedDocument waitForPrint(int jobs = 1)
    {
        waitFor([&] { return int(b->printer.jobs().size()) >= jobs; }, QStringLiteral("the printout"));
        return printout::decodeEscPos(b->printer.jobs()[size_t(jobs - 1)]);
    }

private Q_SLOTS:
    void init()
    {
        b = std::make_unique<ClosingBed>();
        // Stops here if the fake printer is not ready, rather than letting the printing tests run
        // into their timeouts.
        QVERIFY(b->printer.isReady());
    }
    // Runs after a failed check too, when the test body has returned early. Resetting the bed ends
    // the till with it, so pointers to screens and cards must not be kept from one test to the
    // next.
    void cleanup() { b.reset(); }

    void openFiguresAndHistory()
    {
        openFiguresWith3Invoices();
        // The two entries differ in each optional part: the first is finalized, with a name and 2
        // cancellations, the second is open, automated, without a name and with 0 cancellations.
        b->turnoverHistory = Json::array({historyEntry("/turnover/2", "2026-03-13", 812.4, 31, "finalized", "Eva Leitner", false, 2),
                                          historyEntry("/turnover/1", "2026-03-12", 640, 25, "open", "", true)});
        b->start();
        ClosingScreen* screen = openClosing();
        // The day in the path is the till's current day, and opening the page asks for it just
        // once.
        QCOMPARE(b->requestsTo("/api/pos/closing/wien/2026-03-14").size(), 1);
        QCOMPARE(b->f->find<QLabel>(QStringLiteral("closingStatus"))->text(), QStringLiteral("3 Rechnungen ohne Abschluss"));
        QCOMPARE(labelTexts(screen, QStringLiteral("kpiRevenueValue")), QStringList{"€96.40"});
        QCOMPARE(labelTexts(screen, QStringLiteral("kpiInvoicesValue")), QStringList{"3"});
        QCOMPARE(labelTexts(screen, QStringLiteral("kpiAverageValue")), QStringList{"€32.13"});
        QCOMPARE(labelTexts(screen, QStringLiteral("kpiSpecialValue")), QStringList{"2"});   // bookings, not kinds
        // The flag in each pair marks a negative amount, and the minus sign goes before the
        // currency sign.
        QCOMPARE(screen->paymentChips(), (std::vector<std::pair<QString, bool>>{{"Bar: €99.90", false}, {"Karte: -€3.50", true}}));
        QVERIFY(screen->createButton()->isEnabled());
        QCOMPARE(screen->createButton()->text(), QStringLiteral("Tagesabschluss erstellen"));

        // The cards arrive with the history's own answer, which may be later than the header that
        // openClosing waited for.
        waitFor([&] { return screen->historyCards().size() == 2; }, QStringLiteral("two history cards"));
        const TurnoverHistoryCard::Content& first = screen->historyCards()[0]->content();
        QCOMPARE(first.date, QStringLiteral("13.03.2026"));
        QVERIFY(first.finalized);
        QCOMPARE(first.revenue, QStringLiteral("€812.40"));
        QCOMPARE(first.canceled, QStringLiteral("2"));
        QCOMPARE(first.staffName, QStringLiteral("Eva Leitner"));
        const TurnoverHistoryCard::Content& second = screen->historyCards()[1]->content();
        QVERIFY(!second.finalized);
        // A count of 0 is left blank on the card rather than shown as "0".
        QVERIFY(second.canceled.isEmpty());
        QVERIFY(second.staffName.isEmpty());   // no name: no staff line, no "Automatisch"
        // The check lists the targets that are too small, so an empty list is the pass.
        QCOMPARE(smallTouchTargets(screen), QStringList());

        b->f->harness().save(QStringLiteral("closing_main_light"));
        b->f->setDark(true);
        b->f->harness().settle(50);
        b->f->harness().save(QStringLiteral("closing_main_dark"));
        // Back to light before the resize, so that the narrow picture differs from the first one
        // in width alone.
        b->f->setDark(false);
        b->f->app().resize(800, 1000);
        b->f->harness().settle(80);
        b->f->harness().save(QStringLiteral("closing_main_narrow"));
    }

    // Nothing open: no tiles, no chips, a disabled button; an empty history.
    void nothingOpen()
    {
        // Revenue without a paid invoice, on purpose: with 0 invoices the tiles and chips must
        // stay away although there are 25.00 and a payment to show. The invoice count decides, not
        // the money.
        b->openFigures = ClosingBed::figures(0, 25.0);
        b->openFigures["revenueByPayment"] = Json::array({{{"paymentMethod", "Bar"}, {"count", 1}, {"amount", 25}}});
        b->start();
        ClosingScreen* screen = openClosing();
        QCOMPARE(b->f->find<QLabel>(QStringLiteral("closingStatus"))->text(), QStringLiteral("Keine offenen Rechnungen"));
        QVERIFY(!b->f->shown(QStringLiteral("kpiRevenue")));
        QVERIFY(screen->paymentChips().empty());
        QVERIFY(!screen->createButton()->isEnabled());
        QCOMPARE(screen->createButton()->text(), QStringLiteral("Keine Rechnungen vorhanden"));
        b->f->waitForShown(QStringLiteral("closingHistoryEmpty"));
        QCOMPARE(labelTexts(screen, QStringLiteral("closingHistoryEmptyText")),
                 (QStringList{"Keine Abschlüsse vorhanden", "Erstellen Sie Ihren ersten Tagesabschluss"}));
        b->f->harness().save(QStringLiteral("closing_empty_light"));
    }

    // Failures in place; "Erneut versuchen" loads the history again.
    void failuresInPlace()
    {
        // These registrations take the place of the bed's own answers for the same paths until
        // installRoutes() is called again below.
        b->f->backend.route("GET", "/api/pos/closing/wien/:date", Response::error(500, "kaputt"));
        b->f->backend.route("GET", "/api/pos/turnover/history/wien", Response::error(503, "busy"));
        b->start();
        ClosingScreen* screen = openClosing();
        QVERIFY(b->f->shown(QStringLiteral("closingHeaderError")));
        // The header shows one fixed text, while the history's error face below also describes the
        // kind of failure.
        QCOMPARE(labelTexts(screen, QStringLiteral("closingHeaderErrorText")), QStringList{"Daten konnten nicht geladen werden"});
        b->f->waitForShown(QStringLiteral("closingHistoryError"));
        QCOMPARE(labelTexts(screen, QStringLiteral("errorFaceMessage")),
                 QStringList{"Fehler: Der Server hat einen Fehler. Bitte versuchen Sie es später erneut."});
        b->f->harness().save(QStringLiteral("closing_failures_light"));
        // From here on both routes would succeed. The header staying failed after the retry
        // therefore shows that the retry button asks for the history alone.
        b->installRoutes();
        b->turnoverHistory = Json::array({historyEntry("/turnover/1", "2026-03-12", 640, 25, "finalized")});
        b->f->tap(QStringLiteral("closingHistoryErrorRetry"));
        waitFor([&] { return screen->historyCards().size() == 1; }, QStringLiteral("the history after the retry"));
        // The header stays failed until the page is refreshed.
        QVERIFY(b->f->shown(QStringLiteral("closingHeaderError")));
        b->f->tap(QStringLiteral("closingRefresh"));
        b->f->waitForShown(QStringLiteral("closingCreate"));
    }

    // A tap on a closing opens its report with that day; back keeps the day.
    void historyEntryOpensItsReport()
    {
        // The second entry carries a date that is no date, to show that a card without a readable
        // day does not open a report.
        b->turnoverHistory = Json::array({historyEntry("/turnover/5", "2026-03-10", 480.5, 12, "finalized", "Eva Leitner"),
                                          historyEntry("/turnover/4", "kein Datum", 1, 1, "finalized")});
        b->turnovers["5"] = fullClosing("2026-03-10");
        b->start();
        ClosingScreen* screen = openClosing();
        waitFor([&] { return screen->historyCards().size() == 2; }, QStringLiteral("the history"));

        QTest::mouseClick(screen->historyCards()[1], Qt::LeftButton, {}, QPoint(30, 30));   // its date cannot be read
        // There is no event to wait for when nothing should happen, so the till gets a moment in
        // which a wrong selection would show.
        b->f->harness().settle(20);
        QVERIFY(!screen->selectedTurnoverId());

        // The point is in the card's own coordinates; without it the click would go to the card's
        // centre.
        QTest::mouseClick(screen->historyCards()[0], Qt::LeftButton, {}, QPoint(30, 30));
        // The selection, the day and the title change with the tap itself, before the server has
        // answered. Only the report's content is waited for.
        QCOMPARE(*screen->selectedTurnoverId(), QStringLiteral("/turnover/5"));
        QCOMPARE(screen->selectedDate(), QDate(2026, 3, 10));
        QCOMPARE(b->f->find<QLabel>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Tagesabschluss Detail"));
        ClosingReportView* report = screen->report();
        waitFor([&] { return report->title() == QStringLiteral("Tagesabschluss 10.03.2026"); }, QStringLiteral("the report"));
        QCOMPARE(b->count("/api/pos/turnover/5"), 1);   // by the id's last segment
        QCOMPARE(report->grossRevenue(), QStringLiteral("€480.50"));
        // Net, tax, invoices and average: 480.50 - 70.10 = 410.40 comes first, and the invoices
        // are the 10 paid ones, not the 12 orders in total.
        QCOMPARE(report->heroValues(), (std::vector<QString>{"€410.40", "€70.10", "10", "€48.05"}));
        QCOMPARE(*report->cancellations(), QStringLiteral("2 Stornos (€15.00)"));
        // The comparison covers the order of the sections as well as their presence. All of them
        // appear because fullClosing fills every list and the voucher totals.
        QCOMPARE(report->shownSections(),
                 (QStringList{"payments", "vouchers", "taxes", "cash", "staff", "special", "categories"}));
        // The last row matches the stored revenue plus vouchers sold minus vouchers redeemed:
        // 480.50 + 20 - 30 = 470.50.
        QCOMPARE(report->section("cash")->rows().back().value, QStringLiteral("€470.50"));
        QCOMPARE(smallTouchTargets(screen), QStringList());
        b->f->harness().save(QStringLiteral("closing_report_light"));
        b->f->setDark(true);
        b->f->harness().settle(50);
        b->f->harness().save(QStringLiteral("closing_report_dark"));
        b->f->setDark(false);
        b->f->app().resize(900, 2300);   // the whole report at once
        b->f->harness().settle(80);
        b->f->harness().save(QStringLiteral("closing_report_full"));
        // Leaves the tall picture size again before the taps that follow.
        b->f->app().resize(1280, 800);
        b->f->harness().settle(30);

        // Back: the main view of that day (its open figures, and the dialog names it).
        b->f->tap(QStringLiteral("appBarBack"));
        // The report is a state of the closing page and not a route of its own: back clears the
        // selection while the location stays the same.
        QVERIFY(!screen->selectedTurnoverId());
        QCOMPARE(b->f->location(), routes::closing(QStringLiteral("wien")));
        // Opening the page asked for 14 March, so the one request for 10 March comes from choosing
        // that closing.
        waitFor([&] { return b->count("/api/pos/closing/wien/2026-03-10") == 1; }, QStringLiteral("the figures of that day"));
        // The bed starts with 0 open invoices, which keeps the button disabled. The new figures
        // reach the page with the refresh, and the day asked for is still 10 March.
        b->openFigures = ClosingBed::figures(2, 20);
        b->f->tap(QStringLiteral("closingRefresh"));
        waitFor([&] { return screen->createButton()->isEnabled(); }, QStringLiteral("open invoices of that day"));
        b->f->tap(QStringLiteral("closingCreate"));
        waitFor([&] { return b->dialog() != nullptr; }, QStringLiteral("the dialog"));
        QVERIFY(labelTexts(b->dialog(), QStringLiteral("alertMessage")).value(0).contains(QStringLiteral("10.03.2026")));
        b->f->harness().settle(250);
        QCOMPARE(smallTouchTargets(b->dialog()), QStringList());
        b->f->harness().save(QStringLiteral("closing_create_dialog_light"));
        b->tapInDialog(QStringLiteral("closingCreateCancel"));
        // Cancelling must not send the creation.
        QCOMPARE(b->count("/api/pos/turnover/create"), 0);

        // A closing the server does not know: the failure in place.
        b->f->backend.route("GET", "/api/pos/turnover/:id", Response::error(404, "weg"));
        // The same closing loaded well earlier in this test, so the failure has to come from a new
        // request. This refresh is tapped on the main view; the one after the tap on the card is
        // tapped with the report open and has the closing asked for again, now with the 404.
        b->f->tap(QStringLiteral("closingRefresh"));
        QTest::mouseClick(screen->historyCards()[0], Qt::LeftButton, {}, QPoint(30, 30));
        b->f->tap(QStringLiteral("closingRefresh"));
        b->f->waitForShown(QStringLiteral("closingReportError"));
        QVERIFY(labelTexts(screen, QStringLiteral("errorFaceMessage")).value(0).startsWith(QStringLiteral("Fehler: ")));
    }

    // Without printout: the request, the success, the new closing's report, the lists again.
    void creationWithoutPrintout()
    {
        openFiguresWith3Invoices();
        // The key is the last segment of "/turnover/77", the id in the bed's creation answer.
        // Without this entry the new closing's report would get a 404.
        b->turnovers["77"] = fullClosing("2026-03-14");
        b->start();
        ClosingScreen* screen = openClosing();
        // Taken before the creation, because opening the page has already loaded the history. Only
        // a higher count afterwards proves a reload.
        const int historyLoads = b->count("/api/pos/turnover/history/wien");
        create("closingCreateWithoutPrint");
        // The 3 is includedOrderCount from the creation answer, not the number of open invoices:
        // createdWithoutId has the same open figures but no such count in its answer, and its
        // message names none.
        b->waitForToast(QStringLiteral("Tagesabschluss erfolgreich erstellt! 3 Bestellungen eingeschlossen."));
        const QList<Request> posts = b->requestsTo("/api/pos/turnover/create");
        QCOMPARE(posts.size(), 1);
        // Compared byte for byte, so the order of the keys and the compact spacing count too. The
        // staff named here is not Maria Gruber, the member start() signs in with her PIN.
        QCOMPARE(posts[0].body, QByteArray(R"({"date":"2026-03-14","branchId":"wien","staffId":"7","staffName":"Anna Berger","isAutomated":false})"));
        waitFor([&] { return screen->selectedTurnoverId() == std::optional<QString>(QStringLiteral("/turnover/77")); },
                QStringLiteral("the new closing's report"));
        waitFor([&] { return b->count("/api/pos/turnover/history/wien") > historyLoads; }, QStringLiteral("the history again"));
        b->waitForRuns();
        // Checked after the runs have ended, since a printout belonging to the creation could
        // still arrive before that.
        QVERIFY(b->printer.jobs().empty());
        QVERIFY(screen->createButton()->isEnabled());
    }

    // With printout: the stored closing is loaded afresh and printed on the branch's printer.
    void creationWithPrintout()
    {
        openFiguresWith3Invoices();
        b->turnovers["77"] = fullClosing("2026-03-14");
        b->start();
        openClosing();
        // This choice differs from the test above in the dialog's button alone; the printer is the
        // one the bed's branch details name by address and port.
        create("closingCreateWithPrint");
        const printout::PrintedDocument doc = waitForPrint();
        QVERIFY(doc.errors.isEmpty());
        const QStringList lines = doc.texts();
        QCOMPARE(lines.value(0), QStringLiteral("TAGESABSCHLUSS"));
        QVERIFY(doc.lines[0].isDouble() && doc.lines[0].bold);
        QCOMPARE(lines.value(1), QStringLiteral("Gasthaus Wien"));
        QVERIFY(lines.contains(QStringLiteral("Datum: 14.03.2026")));
        // The period is taken from fromDate and toDate and printed as days without times, so a
        // closing within one day shows the same day twice.
        QVERIFY(lines.contains(QStringLiteral("Zeitraum: 14.03.2026 - 14.03.2026")));
        QVERIFY(doc.lineStartingWith(QStringLiteral("Bestellungen:"))->text.endsWith(QStringLiteral("12")));   // all orders
        // The stored closing holds no tips and therefore prints no such line, while its 2
        // cancellations do get one.
        QVERIFY(!doc.lineStartingWith(QStringLiteral("Trinkgeld:")));
        QVERIFY(doc.lineStartingWith(QStringLiteral("Storniert:")));
        for (const char* heading : {"ZAHLUNGSARTEN", "STEUER", "MITARBEITER", "ARTIKELGRUPPEN"})
            QVERIFY2(lines.contains(QString::fromLatin1(heading)), heading);
        // Amounts on paper have a decimal comma, "€350,50", where the screen writes a point. The
        // number in brackets is the order count of that payment method.
        QVERIFY(doc.lineStartingWith(QStringLiteral("Bar (7)"))->text.endsWith(QStringLiteral("€350,50")));
        QVERIFY(doc.endsWithCut());
        // The report and, afresh, the printout.
        waitFor([&] { return b->count("/api/pos/turnover/77") == 2; }, QStringLiteral("the report's and the printout's loads"));
        // Lets the creation's run finish before cleanup takes the till and the printer away.
        b->waitForRuns();
        b->f->harness().settle(30);
    }

    // A closing whose lists are empty prints no section.
    void printoutWithoutSections()
    {
        b->turnoverHistory = Json::array({historyEntry("/turnover/3", "2026-03-13", 0, 0, "finalized")});
        // An empty summary and a single list, revenueByPayment, which the printout does not turn
        // into a section. There is no fromDate or toDate either, which is why the "Zeitraum:" line
        // is absent below.
        b->turnovers["3"] = Json{{"date", "2026-03-13"}, {"summary", Json::object()},
                                 {"revenueByPayment", Json::array({{{"paymentMethod", "Bar"}, {"count", 1}, {"amount", 5}}})}};
        b->start();
        ClosingScreen* screen = openClosing();
        waitFor([&] { return screen->historyCards().size() == 1; }, QStringLiteral("the history"));
        // The card's print button loads and prints the stored closing without going through the
        // creation or its dialog.
        QTest::mouseClick(screen->historyCards()[0]->printButton(), Qt::LeftButton);
        const printout::PrintedDocument doc = waitForPrint();
        for (const char* heading : {"ZAHLUNGSARTEN", "STEUER", "MITARBEITER", "ARTIKELGRUPPEN"})
            QVERIFY2(!doc.texts().contains(QString::fromLatin1(heading)), heading);   // the screen's payments are not printed
        QVERIFY(doc.lineStartingWith(QStringLiteral("Datum: 13.03.2026")));
        QVERIFY(!doc.lineStartingWith(QStringLiteral("Zeitraum:")));
        QVERIFY(!screen->selectedTurnoverId());   // printing opens nothing
    }

    void creationFailures_data()
    {
        // Each row is one answer of the creation route: its status, its raw body and the message
        // the cashier must read.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // This error text is recognised and replaced by a German sentence, without the general
        // "Fehler beim Erstellen" in front.
        QTest::newRow("no new orders") << 400 << QByteArray(R"({"error": "No new orders to close"})")
                                       << "Keine Bestellungen für den Abschluss vorhanden.";
        // An unrecognised error is passed on, with its details joined by a dash.
        QTest::newRow("server error with details") << 500 << QByteArray(R"({"error": "DB", "details": "timeout"})")
                                                   << "Fehler beim Erstellen: DB — timeout";
        // With nothing in the body to quote, the message falls back to the status number.
        QTest::newRow("no body") << 503 << QByteArray() << "Fehler beim Erstellen: Server antwortete mit Status 503.";
    }
    void creationFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        openFiguresWith3Invoices();
        // Built as text rather than JSON so that the body can be truly empty, as the last row
        // needs.
        b->createAnswer = Response::text(body, status, body.isEmpty() ? "text/plain" : "application/json");
        b->start();
        ClosingScreen* screen = openClosing();
        // The choice with printout is used so that the empty job list below means something: a
        // failed creation must not print.
        create("closingCreateWithPrint");
        QFETCH(QString, text);
        b->waitForToast(text);
        b->waitForRuns();
        QVERIFY(screen->createButton()->isEnabled());   // free again after a failure
        QVERIFY(!screen->selectedTurnoverId());
        QVERIFY(b->printer.jobs().empty());
    }

    // A created closing without an id: not the open figures printed as the closing; the cashier is told.
    void createdWithoutId()
    {
        openFiguresWith3Invoices();
        // Success without turnoverId leaves nothing to load by id, so there is no report to open
        // and no stored closing to print. The message sends the cashier to the history list
        // instead.
        b->createAnswer = Response::json({{"success", true}}, 201);   // 201 counts as created
        b->start();
        ClosingScreen* screen = openClosing();
        create("closingCreateWithPrint");
        b->waitForToast(QStringLiteral("Tagesabschluss erfolgreich erstellt! Der Bon kann unter „Bisherige Abschlüsse“ gedruckt werden."));
        b->waitForRuns();
        QVERIFY(b->printer.jobs().empty());
        QVERIFY(!screen->selectedTurnoverId());
    }

    // One tap, one request: busy while it runs, also for the screen opened again.
    void oneTapOneRequest()
    {
        openFiguresWith3Invoices();
        // Long enough to check the busy button, leave the page and open it again before the answer
        // comes. With a short delay the second screen would find the creation already finished.
        b->createAnswer.delayMs = 1500;
        b->start();
        ClosingScreen* screen = openClosing();
        create("closingCreateWithoutPrint");
        // Once the request has reached the back end the creation is surely running, and the late
        // answer keeps it so.
        waitFor([&] { return b->count("/api/pos/turnover/create") == 1; }, QStringLiteral("the creation request"));
        QVERIFY(screen->isCreating());
        QVERIFY(!screen->createButton()->isEnabled());
        QVERIFY(screen->createButton()->isLoading());
        // A second tap on the busy button. Its effect is judged at the end, when the request count
        // must still be 1.
        QTest::mouseClick(screen->createButton(), Qt::LeftButton);
        b->f->harness().save(QStringLiteral("closing_creating_light"));

        // The same branch's screen opened again is busy too.
        b->f->router()->pop();
        ClosingScreen* again = openClosing();
        QVERIFY(again->isCreating());
        QVERIFY(!again->createButton()->isEnabled());
        b->waitForRuns();
        b->f->harness().settle(20);
        // Counted after the runs have ended, so that a second request started by the extra tap
        // would be included.
        QCOMPARE(b->count("/api/pos/turnover/create"), 1);
        QVERIFY(!again->isCreating());
    }

    // Leaving while a creation with printout runs: it still prints and the window is told.
    void leavingWhileCreatingStillPrints()
    {
        openFiguresWith3Invoices();
        b->turnovers["77"] = fullClosing("2026-03-14");
        // Holds the creation's answer back so that the page is left before the closing exists.
        b->createAnswer.delayMs = 300;
        b->start();
        openClosing();
        create("closingCreateWithPrint");
        waitFor([&] { return b->count("/api/pos/turnover/create") == 1; }, QStringLiteral("the creation request"));
        b->f->tap(QStringLiteral("appBarBack"));
        b->f->waitForLocation(QStringLiteral("/map/wien"));
        // Loading the stored closing and printing it come after the creation's answer, and so
        // after the cashier has gone back to the map.
        const printout::PrintedDocument doc = waitForPrint();
        QCOMPARE(doc.texts().value(0), QStringLiteral("TAGESABSCHLUSS"));
        // One load, for the printout. In creationWithPrintout there are two, because there the
        // open screen also loads the report.
        QCOMPARE(b->count("/api/pos/turnover/77"), 1);
        b->waitForToast(QStringLiteral("Tagesabschluss erfolgreich erstellt! 3 Bestellungen eingeschlossen."));
        b->waitForRuns();
    }

    // What a print button says when it cannot print.
    void printFailures_data()
    {
        // branchDetails replaces the bed's details unless it is empty; known says whether the
        // server still has the closing.
        QTest::addColumn<QByteArray>("branchDetails");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("text");
        QTest::newRow("no printer anywhere") << QByteArray(R"({"name": "Gasthaus Wien"})") << true << "Kein Drucker verfügbar";
        // The name is a number where text is expected, so the details as a whole count as
        // unreadable although they do contain a printer address.
        QTest::newRow("details of the wrong kind") << QByteArray(R"({"name": 7, "printer": {"ipAddress": "127.0.0.1"}})") << true
                                                   << "Druck fehlgeschlagen: Die Antwort des Servers konnte nicht gelesen werden.";
        // The details stay the bed's good ones here, so loading the closing is the only step that
        // can fail, and the message names that step instead of the printing.
        QTest::newRow("a closing the server no longer knows")
            << QByteArray() << false
            << "Fehler beim Laden des Abschlusses: Die Anfrage wurde nicht gefunden. Bitte prüfen Sie die Serveradresse oder ob "
               "der Server diese Funktion unterstützt.";
    }
    void printFailures()
    {
        QFETCH(QByteArray, branchDetails);
        QFETCH(bool, known);
        // Empty means "keep the bed's details"; an empty text would not parse as JSON.
        if (!branchDetails.isEmpty())
            b->branchDetails = Json::parse(branchDetails.toStdString());
        b->turnoverHistory = Json::array({historyEntry("/turnover/3", "2026-03-13", 10, 1, "finalized")});
        // Without the entry the bed's route answers 404 for this closing, while the history still
        // lists it.
        if (known)
            b->turnovers["3"] = fullClosing("2026-03-13");
        b->start();
        ClosingScreen* screen = openClosing();
        waitFor([&] { return screen->historyCards().size() == 1; }, QStringLiteral("the history"));
        QTest::mouseClick(screen->historyCards()[0]->printButton(), Qt::LeftButton);
        QFETCH(QString, text);
        b->waitForToast(text);
        b->waitForRuns();
        // Looked at after the message and the end of the runs, when no job can still be on its
        // way.
        QVERIFY(b->printer.jobs().empty());
    }

    // The page goes while each of its requests is on its way: nothing fails, the till goes on.
    void theScreenGoesWhileARequestIsPending_data()
    {
        // The path does double duty: it selects the action that sends the request, and it is the
        // path whose arrival is waited for before the page is deleted.
        QTest::addColumn<QString>("pending");
        QTest::newRow("open figures") << "/api/pos/closing/wien/2026-03-14";
        QTest::newRow("history") << "/api/pos/turnover/history/wien";
        QTest::newRow("report") << "/api/pos/turnover/5";
        QTest::newRow("creation") << "/api/pos/turnover/create";
        QTest::newRow("printout") << "/api/pos/turnover/3";
    }
    void theScreenGoesWhileARequestIsPending()
    {
        QFETCH(QString, pending);
        openFiguresWith3Invoices();
        // Two closings, so that the report (5) and the printout (3) are requested under different
        // paths and a count cannot mix them up.
        b->turnoverHistory = Json::array({historyEntry("/turnover/5", "2026-03-10", 480.5, 12, "finalized"),
                                          historyEntry("/turnover/3", "2026-03-09", 10, 1, "finalized")});
        b->turnovers["5"] = fullClosing("2026-03-10");
        b->turnovers["3"] = fullClosing("2026-03-09");
        b->turnovers["77"] = fullClosing("2026-03-14");
        // Every answer of the page comes late.
        const auto slow = [](Response r) {
            // Shorter than the 500 ms that failuresAfterThePageGoes() waits, so the late answers
            // arrive after the page is gone but before the log is read.
            r.delayMs = 300;
            return r;
        };
        // Just the closing page's routes are slowed. Staff, branch and map keep their quick
        // answers, so signing in takes no longer.
        auto& backend = b->f->backend;
        // slow is captured by copy because the back end keeps the handlers until cleanup, after
        // this function's locals are gone.
        backend.route("GET", "/api/pos/closing/wien/:date", [&, slow](const Request&) { return slow(Response::json(b->openFigures)); });
        backend.route("GET", "/api/pos/turnover/history/wien",
                      [&, slow](const Request&) { return slow(Response::json({{"turnovers", b->turnoverHistory}})); });
        // Looking up an unknown key would insert a null closing rather than give a 404, so all ids
        // used here are filled above.
        backend.route("GET", "/api/pos/turnover/:id", [&, slow](const Request& r) {
            return slow(Response::json(b->turnovers[r.params.value("id").toStdString()]));
        });
        // A fixed answer made from createAnswer as it is now: unlike with the bed's own route,
        // changing the field later would have no effect.
        backend.route("POST", "/api/pos/turnover/create", slow(b->createAnswer));
        b->start();
        // Not openClosing(): that waits for the figures to arrive, and the row about the open
        // figures needs the page to go before they do.
        b->f->router()->push(routes::closing(QStringLiteral("wien")));
        b->f->waitForLocation(routes::closing(QStringLiteral("wien")));
        auto* screen = qobject_cast<ClosingScreen*>(b->f->page());
        // Figures and history are requested by opening the page, so those two rows go straight on.
        // The others need a loaded page to tap on.
        if (pending != QLatin1String("/api/pos/closing/wien/2026-03-14") && pending != QLatin1String("/api/pos/turnover/history/wien")) {
            // Both parts are needed, as they come by separate requests: the cards for the report
            // and the printout, the button for the creation.
            waitFor([&] { return screen->historyCards().size() == 2 && screen->createButton()->isVisible(); },
                    QStringLiteral("the page loaded"));
            if (pending.endsWith(QLatin1String("/5")))
                QTest::mouseClick(screen->historyCards()[0], Qt::LeftButton, {}, QPoint(30, 30));
            else if (pending.endsWith(QLatin1String("/3")))
                QTest::mouseClick(screen->historyCards()[1]->printButton(), Qt::LeftButton);
            else
                create("closingCreateWithoutPrint");
        }
        // The request has arrived and its answer is still held back, which is the moment at which
        // the page has to go.
        waitFor([&] { return b->count(pending) >= 1; }, QStringLiteral("the request to ") + pending);
        // The list holds the log lines marked as failures since the deletion; an answer that lands
        // without its page must not add one.
        QCOMPARE(b->failuresAfterThePageGoes(), QStringList());
        QVERIFY(b->f->router());
    }
};

VPOS_TEST_MAIN(ClosingScreenTest)
#include "test_closing_screen.moc"
