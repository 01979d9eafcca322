// The shift closure screen against the fake back end: its history, the
// choice of members (in the order they were ticked), the POS PIN of the
// member signed in on the till (refused, missing, accepted), the creation
// request, the "ZWISCHENABSCHLUSS" printout decoded from the fake printer,
// and requests still on their way when the screen goes.
#include "core/providers/app_runs_provider.h"
#include "core/providers/printer_provider.h"
#include "features/closing/data/closing_providers.h"
#include "features/closing/presentation/shift_closure_screen.h"
#include "features/closing/presentation/staff_choice_dialog.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/pin_dialog.h"

#include "closing_bed.h"
#include "escpos_decoder.h"
#include "test_main.h"
#include "ui/touch_checks.h"

#include <QLabel>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

namespace {

// One history entry as the back end lists it. The date field is fixed and independent of
// createdAt, so a test can pass a createdAt that cannot be parsed and still expect 2026-03-14 on
// the card.
Json closure(const char* id, const char* createdAt, double revenue, int orders, Json names = Json::array())
{
    return Json{{"id", id},           {"date", "2026-03-14"},   {"createdAt", createdAt},
                {"totalRevenue", revenue}, {"totalOrders", orders}, {"staffNames", std::move(names)}};
}

// The answer for a single closure, from which the printout is built. Only the tips vary: 4.5 must
// appear as a line on paper, 0 must leave that line out. There are payment and staff lists but
// none for taxes or item groups, which the printout test relies on.
Json closureFigures(double tips = 4.5)
{
    return Json{{"date", "2026-03-14"},
                {"fromDate", "2026-03-14T08:00:00"},
                {"toDate", "2026-03-14T15:00:00"},
                {"summary", {{"totalOrders", 5}, {"paidOrders", 4}, {"canceledOrders", 1}, {"totalRevenue", 120.5},
                             {"totalTax", 18.2}, {"totalTips", tips}, {"canceledValue", 9.9}, {"averageOrder", 30.12}}},
                {"paymentSummary", Json::array({{{"paymentMethodName", "Bar"}, {"orderCount", 4}, {"totalAmount", 120.5}}})},
                {"staffSummary", Json::array({{{"staffName", "Maria Gruber"}, {"orderCount", 4}, {"totalRevenue", 120.5}}})}};
}

// Unpacks a JSON array for comparison with a data column. get<std::string>() throws on a number or
// null, so an id sent with the wrong type fails the test instead of being converted.
QStringList strings(const Json& list)
{
    QStringList out;
    for (const Json& item : list)
        out << QString::fromStdString(item.get<std::string>());
    return out;
}

}  // namespace

// Each test fills the bed's staff, closures and answers, calls start(), and then drives the screen
// with real clicks. Several tests change the bed's data after start() too and expect the next
// request to see it.
class ShiftClosureScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ClosingBed> b;

    // Call start() first. The wait ends when loading ends, whether with data or with an error, so
    // the failed history test can use this as well. A test that needs the history still pending
    // must open the page itself.
    ShiftClosureScreen* openScreen()
    {
        ShiftClosureScreen* screen = b->open<ShiftClosureScreen>(routes::shiftClosure(QStringLiteral("wien")));
        waitFor([&] { return !b->f->container().read(shiftClosureHistoryProvider(QStringLiteral("wien"))).isLoading(); },
                QStringLiteral("the history"));
        b->f->harness().settle(30);
        return screen;
    }
    // The dialog can be up before its staff list has arrived, so this waits for rows and not just
    // for the dialog. With an empty staff list it would time out.
    StaffChoiceDialog* openChoice()
    {
        b->f->tap(QStringLiteral("shiftClosureCreate"));
        StaffChoiceDialog* dialog = nullptr;
        // The dialog is looked up again on each poll, so the pointer returned is the one that was
        // current when the rows were there.
        waitFor([&] {
            dialog = qobject_cast<StaffChoiceDialog*>(b->dialog());
            return dialog && !dialog->rows().empty();
        }, QStringLiteral("the staff choice"));
        b->f->harness().settle(20);
        return dialog;
    }
    // A click toggles, so ticking a member who is already chosen removes them. QVERIFY2 leaves the
    // function with a plain return on failure, which is why this helper has to stay void.
    void tick(StaffChoiceDialog* dialog, const char* staffId)
    {
        auto* row = dialog->findChild<StaffCheckRow*>(QStringLiteral("staffChoice-") + QString::fromLatin1(staffId));
        QVERIFY2(row, staffId);
        QTest::mouseClick(row, Qt::LeftButton);
    }
    PinDialog* waitForPin() { return b->waitForPin(); }
    void type(PinDialog* pin, const char* digits) { ClosingBed::typePin(pin, digits); }
    // Ticks as given, chooses the answer and confirms with Maria's PIN.
    void createWith(const char* answer, std::initializer_list<const char*> toggles = {})
    {
        // The toggles work on top of the member who is ticked from the start, in the order given.
        // An empty list therefore confirms with the signed-in member alone.
        StaffChoiceDialog* dialog = openChoice();
        for (const char* id : toggles)
            tick(dialog, id);
        b->tapInDialog(QString::fromLatin1(answer));
        // Nothing is awaited after the PIN, so the creation request may not even have been sent on
        // return. Callers wait for a toast, a request or a print job before they check results.
        type(waitForPin(), "1234");
    }

private Q_SLOTS:
    // Qt Test skips the test function when init() fails, so a fake printer that is not ready shows
    // up here and not as a missing printout later.
    void init()
    {
        b = std::make_unique<ClosingBed>();
        QVERIFY(b->printer.isReady());
    }
    // Runs after failed tests as well. Without the reset, the next init() would build its new bed
    // before the assignment destroyed the old one, and two beds would exist side by side.
    void cleanup() { b.reset(); }

    void history()
    {
        // The second entry's createdAt is no timestamp. Its card has to fall back to the date
        // field as it stands and leave the time blank, while the first entry is formatted from its
        // instant.
        b->shiftHistory = Json::array({closure("/shift-closure/2", "2026-03-14T14:30:00Z", 123.4, 7, Json::array({"Maria Gruber", "Lisa Wimmer"})),
                                       closure("/shift-closure/1", "gestern", 50, 1)});
        b->start();
        ShiftClosureScreen* screen = openScreen();
        QCOMPARE(screen->historyCards().size(), size_t(2));
        const closing::ShiftClosureCardText& first = screen->historyCards()[0]->content();
        // The expectation is converted to local time just as the card should be, so the test holds
        // in any time zone. On a machine set to Vienna, 14:30 UTC becomes 15:30.
        const QDateTime local = QDateTime(QDate(2026, 3, 14), QTime(14, 30), Qt::UTC).toLocalTime();
        QCOMPARE(first.date, local.toString("dd.MM.yyyy"));
        QCOMPARE(first.time, local.toString("HH:mm"));
        QCOMPARE(first.detail, QStringLiteral("7 Rechnungen • Maria Gruber, Lisa Wimmer"));
        QCOMPARE(first.amount, QStringLiteral("€123.40"));
        QCOMPARE(screen->historyCards()[1]->content().date, QStringLiteral("2026-03-14"));
        QCOMPARE(screen->historyCards()[1]->content().time, QString());
        QCOMPARE(smallTouchTargets(screen), QStringList());
        b->f->harness().save(QStringLiteral("shift_closure_light"));
        b->f->setDark(true);
        b->f->harness().settle(50);
        b->f->harness().save(QStringLiteral("shift_closure_dark"));

        // The dialog, as the cashier sees it.
        b->f->setDark(false);
        StaffChoiceDialog* dialog = openChoice();
        QCOMPARE(dialog->chosen(), QStringList{"/staff/1"});   // the member signed in on the till
        // Each name carries a mark when its row is ticked, so one comparison covers the order of
        // the rows and their state.
        QStringList names;
        for (const StaffCheckRow* row : dialog->rows())
            names << row->name() + (row->isChecked() ? QStringLiteral(" ✓") : QString());
        QCOMPARE(names, (QStringList{"Maria Gruber ✓", "Thomas Berger", "Lisa Wimmer"}));
        b->f->harness().settle(250);
        QCOMPARE(smallTouchTargets(dialog), QStringList());
        b->f->harness().save(QStringLiteral("shift_closure_dialog_light"));
        b->tapInDialog(QStringLiteral("staffChoiceCancel"));
        QCOMPARE(b->count("/api/pos/shift-closure/create"), 0);
    }

    void emptyAndFailedHistory()
    {
        // Set before start(), so the very first load fails. The server's own text "kaputt" must
        // not reach the cashier: a 500 gets a general German message, unlike the 400 in
        // refusedCreation(), whose text is shown.
        b->f->backend.route("GET", "/api/pos/shift-closure/history/wien", Response::error(500, "kaputt"));
        b->start();
        ShiftClosureScreen* screen = openScreen();
        b->f->waitForShown(QStringLiteral("shiftClosureHistoryError"));
        QCOMPARE(b->f->find<QLabel>(QStringLiteral("errorFaceMessage"))->text(),
                 QStringLiteral("Fehler: Der Server hat einen Fehler. Bitte versuchen Sie es später erneut."));
        // Puts the bed's normal answers back in place of the 500. It has to come before the retry
        // tap, or the retry would fail again. No history was set, so the retry leads to the empty
        // state.
        b->installRoutes();
        b->f->tap(QStringLiteral("shiftClosureHistoryErrorRetry"));
        b->f->waitForShown(QStringLiteral("shiftClosureEmpty"));
        QCOMPARE(b->f->find<QLabel>(QStringLiteral("shiftClosureEmptyText"))->text(), QStringLiteral("Noch keine Zwischenabschlüsse"));
        QVERIFY(screen->historyCards().empty());
        b->f->harness().save(QStringLiteral("shift_closure_empty_light"));
    }

    // The request names the chosen members in the order they were ticked,
    // each name beside its id; the creator is the signed-in account.
    void requestBodies_data()
    {
        // These are clicks, not the final choice. Each row starts with /staff/1 already ticked.
        QTest::addColumn<QStringList>("toggles");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one: the signed-in member") << QStringList{} << QStringList{"/staff/1"} << QStringList{"Maria Gruber"};
        // Traced: [1], a click on 1 gives [], on 3 gives [3], on 2 gives [3, 2]. The staff list
        // has 2 before 3, so sorting by list position would fail here.
        QTest::newRow("two, the later one first")
            << QStringList{"/staff/1", "/staff/3", "/staff/2"} << QStringList{"/staff/3", "/staff/2"}
            << QStringList{"Lisa Wimmer", "Thomas Berger"};
        QTest::newRow("three") << QStringList{"/staff/3", "/staff/2"} << QStringList{"/staff/1", "/staff/3", "/staff/2"}
                               << QStringList{"Maria Gruber", "Lisa Wimmer", "Thomas Berger"};
        // Traced: [1], then [1, 2], then [2], then [2, 1]. Ticking a member again puts them at the
        // end and does not restore the old place.
        QTest::newRow("ticked, unticked, ticked again")
            << QStringList{"/staff/2", "/staff/1", "/staff/1"} << QStringList{"/staff/2", "/staff/1"}
            << QStringList{"Thomas Berger", "Maria Gruber"};
    }
    void requestBodies()
    {
        QFETCH(QStringList, toggles);
        b->start();
        openScreen();
        // Taken before the creation, because opening the screen has already loaded the history.
        // Only a higher count later proves a reload.
        const int historyLoads = b->count("/api/pos/shift-closure/history/wien");
        StaffChoiceDialog* dialog = openChoice();
        for (const QString& id : toggles)
            tick(dialog, id.toLatin1().constData());
        b->tapInDialog(QStringLiteral("staffChoiceWithoutPrint"));
        type(waitForPin(), "1234");
        b->waitForToast(QStringLiteral("Zwischenabschluss erstellt"));
        const QList<Request> posts = b->requestsTo("/api/pos/shift-closure/create");
        QCOMPARE(posts.size(), 1);
        const Json body = *posts[0].json();
        // The full key list is compared, so an additional field, such as the PIN, would fail too.
        // The expected order is not alphabetical, so this needs a Json type that keeps insertion
        // order.
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList{"date", "branchId", "staffIds", "staffNames", "createdByStaffId", "createdByStaffName"}));
        QCOMPARE(body["date"], Json("2026-03-14"));
        QCOMPARE(body["branchId"], Json("wien"));
        // QTEST compares with the named column of the current data row, so ids and names need no
        // QFETCH.
        QTEST(strings(body["staffIds"]), "ids");
        QTEST(strings(body["staffNames"]), "names");
        // The account differs from the till member: Maria's PIN confirmed the closure, yet Anna
        // Berger is recorded as its creator.
        QCOMPARE(body["createdByStaffId"], Json("7"));
        QCOMPARE(body["createdByStaffName"], Json("Anna Berger"));
        waitFor([&] { return b->count("/api/pos/shift-closure/history/wien") > historyLoads; }, QStringLiteral("the history again"));
        // The runs must be over before the printer is checked. Otherwise a print job that arrived
        // late would go unnoticed.
        b->waitForRuns();
        QVERIFY(b->printer.jobs().empty());
    }

    // No member chosen: a warning, no PIN asked, nothing sent.
    void noMemberChosen()
    {
        b->start();
        openScreen();
        StaffChoiceDialog* dialog = openChoice();
        // Maria is ticked from the start, so one click empties the choice.
        tick(dialog, "/staff/1");
        QVERIFY(dialog->chosen().isEmpty());
        b->tapInDialog(QStringLiteral("staffChoiceWithPrint"));
        b->waitForToast(QStringLiteral("Bitte mindestens einen Mitarbeiter wählen"));
        // The cast lets some other dialog be open at this point; only a PIN dialog counts as a
        // failure.
        QVERIFY(!qobject_cast<PinDialog*>(b->dialog()));
        QCOMPARE(b->count("/api/pos/shift-closure/create"), 0);
    }

    // A wrong PIN keeps the dialog open; cancelling sends nothing and says nothing.
    void pinRefused()
    {
        b->start();
        openScreen();
        StaffChoiceDialog* dialog = openChoice();
        Q_UNUSED(dialog);
        b->tapInDialog(QStringLiteral("staffChoiceWithoutPrint"));
        PinDialog* pin = waitForPin();
        type(pin, "9999");
        // The error is read before cancelling, since the pointer must not be used once the dialog
        // has closed.
        QCOMPARE(pin->error(), std::optional<QString>(QStringLiteral("Falsche PIN")));
        b->tapInDialog(QStringLiteral("pinCancel"));
        waitFor([&] { return !b->dialog(); }, QStringLiteral("the PIN dialog closed"));
        // Gives a request or toast that was wrongly triggered by the cancel time to appear before
        // the checks for their absence.
        b->f->harness().settle(50);
        QCOMPARE(b->count("/api/pos/shift-closure/create"), 0);
        QCOMPARE(b->toast(), QString());
    }

    // The PIN step reads the staff list afresh each time: a PIN set on the
    // back end a minute ago counts; a member without one cannot close shifts.
    void pinMissingThenSet()
    {
        // Entry 0 is Maria, the member signed in on the till, whose PIN the closure needs.
        b->staff[0].erase("posPin");
        b->start();
        openScreen();
        // Counted after the screen has opened, so that reads made up to then do not disturb the
        // exact differences below.
        int reads = b->count("/api/pos/staff/wien");
        openChoice();
        QCOMPARE(b->count("/api/pos/staff/wien"), reads + 1);   // the dialog reads it
        b->tapInDialog(QStringLiteral("staffChoiceWithoutPrint"));
        b->waitForToast(QStringLiteral("Kein POS-PIN gesetzt"));
        QCOMPARE(b->count("/api/pos/staff/wien"), reads + 2);   // and the PIN step again
        QVERIFY(!b->dialog());
        QCOMPARE(b->count("/api/pos/shift-closure/create"), 0);

        // Changed on the back end only, with no restart and no provider invalidated. The creation
        // can succeed only if the PIN step does not reuse the earlier list.
        b->staff[0]["posPin"] = "1234";
        reads = b->count("/api/pos/staff/wien");
        createWith("staffChoiceWithoutPrint");
        b->waitForToast(QStringLiteral("Zwischenabschluss erstellt"));
        QCOMPARE(b->count("/api/pos/staff/wien"), reads + 2);
        QCOMPARE(b->count("/api/pos/shift-closure/create"), 1);
        b->waitForRuns();
    }

    // The member signed in on the till is no longer in the branch's list.
    void memberGone()
    {
        b->start();
        openScreen();
        // Removed after the screen has opened, so the till still has Maria signed in while the
        // next read of the staff list lacks her.
        b->staff.erase(b->staff.begin());
        StaffChoiceDialog* dialog = openChoice();
        QCOMPARE(dialog->chosen(), QStringList{"/staff/1"});   // kept, though no row shows it
        for (const StaffCheckRow* row : dialog->rows())
            QVERIFY(!row->isChecked());
        b->tapInDialog(QStringLiteral("staffChoiceWithoutPrint"));
        // The kept id makes the choice non-empty, so the warning about choosing a member does not
        // apply. It is the lookup in the PIN step that stops the closure.
        b->waitForToast(QStringLiteral("Mitarbeiter nicht gefunden"));
        QCOMPARE(b->count("/api/pos/shift-closure/create"), 0);
    }

    // With printout: the closure's figures on the branch's printer.
    void creationWithPrintout()
    {
        // The printout after the creation loads its figures under this id.
        b->shiftClosures["9"] = closureFigures();
        b->start();
        openScreen();
        createWith("staffChoiceWithPrint");
        waitFor([&] { return !b->printer.jobs().empty(); }, QStringLiteral("the printout"));
        const printout::PrintedDocument doc = printout::decodeEscPos(b->printer.jobs()[0]);
        QVERIFY(doc.errors.isEmpty());
        // value() gives an empty string when the line does not exist, so a blank printout fails
        // the comparison instead of reading out of range.
        QCOMPARE(doc.texts().value(0), QStringLiteral("ZWISCHENABSCHLUSS"));
        QCOMPARE(doc.texts().value(1), QStringLiteral("Gasthaus Wien"));
        QVERIFY(doc.texts().contains(QStringLiteral("Zeitraum: 14.03.2026 - 14.03.2026")));
        // Paper uses a decimal comma, €4,50, while the cards on the screen use a point, as in
        // €123.40.
        QVERIFY(doc.lineStartingWith(QStringLiteral("Trinkgeld:"))->text.endsWith(QStringLiteral("€4,50")));
        QVERIFY(doc.lineStartingWith(QStringLiteral("Bestellungen:"))->text.endsWith(QStringLiteral("5")));
        QVERIFY(doc.texts().contains(QStringLiteral("ZAHLUNGSARTEN")));
        QVERIFY(doc.texts().contains(QStringLiteral("MITARBEITER")));
        // The summary does have a totalTax of 18.2, but that alone must not bring up a tax
        // section.
        QVERIFY(!doc.texts().contains(QStringLiteral("STEUER")));
        QVERIFY(!doc.texts().contains(QStringLiteral("ARTIKELGRUPPEN")));
        b->waitForRuns();
        // Checked after the runs have ended: printing must not have replaced the success message
        // with a failure.
        QCOMPARE(b->toast(), QStringLiteral("Zwischenabschluss erstellt"));
    }

    // A 201 counts as created; without an id nothing is printed and the cashier learns where to print.
    void createdWithoutId()
    {
        // The answer reports success but carries no id, so there is nothing to load for the
        // printout even though one was asked for.
        b->shiftCreateAnswer = Response::json({{"success", true}}, 201);
        b->start();
        openScreen();
        createWith("staffChoiceWithPrint");
        b->waitForToast(QStringLiteral("Zwischenabschluss erstellt. Der Bon kann unter „Bisherige Abschlüsse“ gedruckt werden."));
        b->waitForRuns();
        QVERIFY(b->printer.jobs().empty());
    }

    void refusedCreation()
    {
        b->shiftCreateAnswer = Response::error(400, "Keine neuen Rechnungen der gewählten Mitarbeiter");
        b->start();
        ShiftClosureScreen* screen = openScreen();
        createWith("staffChoiceWithPrint");
        b->waitForToast(QStringLiteral("Fehler beim Erstellen: Keine neuen Rechnungen der gewählten Mitarbeiter"));
        b->waitForRuns();
        // A refusal must release the button again, or the cashier could not try with other
        // members.
        QVERIFY(screen->createButton()->isEnabled());
    }

    // Busy while the request runs: the button waits, a screen opened again too.
    void oneTapOneRequest()
    {
        // Long enough to tap again, leave the page and open it a second time while the request is
        // still out. A shorter delay could let it finish before the checks.
        b->shiftCreateAnswer.delayMs = 1500;
        b->start();
        ShiftClosureScreen* screen = openScreen();
        createWith("staffChoiceWithoutPrint");
        waitFor([&] { return b->count("/api/pos/shift-closure/create") == 1; }, QStringLiteral("the creation request"));
        QVERIFY(screen->isCreating());
        QVERIFY(!screen->createButton()->isEnabled());
        QTest::mouseClick(screen->createButton(), Qt::LeftButton);
        QVERIFY(!b->dialog());
        // The busy state has to outlive the page that started the request. From here on only the
        // new screen is used, as the old one has been popped.
        b->f->router()->pop();
        ShiftClosureScreen* again = openScreen();
        QVERIFY(!again->createButton()->isEnabled());
        b->waitForRuns();
        // Counted after all runs are over, so a second request caused by the extra tap would show
        // up here.
        QCOMPARE(b->count("/api/pos/shift-closure/create"), 1);
        QVERIFY(again->createButton()->isEnabled());
    }

    // A tap on a closure prints it; failures around it in German.
    void printFromTheHistory()
    {
        b->shiftHistory = Json::array({closure("/shift-closure/4", "2026-03-14T14:30:00Z", 120.5, 5)});
        Json incomplete = closureFigures();
        // One missing figure makes the whole answer unreadable. The cashier gets an error and no
        // paper, not a receipt with a gap.
        incomplete["summary"].erase("averageOrder");
        b->shiftClosures["4"] = incomplete;
        b->start();
        ShiftClosureScreen* screen = openScreen();
        QTest::mouseClick(screen->historyCards()[0], Qt::LeftButton, {}, QPoint(20, 20));
        b->waitForToast(QStringLiteral("Druck fehlgeschlagen: Die Antwort des Servers konnte nicht gelesen werden."));
        b->waitForRuns();
        QVERIFY(b->printer.jobs().empty());

        // A closure that failed to load is loaded again on the next tap.
        b->shiftClosures["4"] = closureFigures(0);
        QTest::mouseClick(screen->historyCards()[0], Qt::LeftButton, {}, QPoint(20, 20));
        waitFor([&] { return !b->printer.jobs().empty(); }, QStringLiteral("the printout"));
        const printout::PrintedDocument doc = printout::decodeEscPos(b->printer.jobs()[0]);
        QCOMPARE(doc.texts().value(0), QStringLiteral("ZWISCHENABSCHLUSS"));
        // With tips of 0 the line is left out entirely, not printed as €0,00.
        QVERIFY(!doc.lineStartingWith(QStringLiteral("Trinkgeld:")));
        b->waitForRuns();

        // No printer anywhere.
        b->branchDetails = Json{{"name", "Gasthaus Wien"}};
        // Changing the bed's data does not reach branch details that have already been loaded.
        // Invalidating the provider makes the next tap read them again and find no printer.
        b->f->container().invalidate(branchDetailsProvider(QStringLiteral("wien")));
        QTest::mouseClick(screen->historyCards()[0], Qt::LeftButton, {}, QPoint(20, 20));
        b->waitForToast(QStringLiteral("Kein Drucker verfügbar"));
        b->waitForRuns();
    }

    // The page goes while each of its requests is on its way.
    void theScreenGoesWhileARequestIsPending_data()
    {
        // The path does two jobs: its text selects the steps below, and its request count shows
        // when the request is on its way.
        QTest::addColumn<QString>("pending");
        QTest::newRow("history") << "/api/pos/shift-closure/history/wien";
        QTest::newRow("staff list of the dialog") << "/api/pos/staff/wien";
        QTest::newRow("creation") << "/api/pos/shift-closure/create";
        QTest::newRow("printout") << "/api/pos/shift-closure/4";
    }
    void theScreenGoesWhileARequestIsPending()
    {
        QFETCH(QString, pending);
        b->shiftHistory = Json::array({closure("/shift-closure/4", "2026-03-14T14:30:00Z", 120.5, 5)});
        b->shiftClosures["4"] = closureFigures();
        b->shiftClosures["9"] = closureFigures();
        b->start();
        // Works on a copy, so the bed's stored answers keep their own delay.
        const auto slow = [](Response r) {
            r.delayMs = 300;
            return r;
        };
        auto& backend = b->f->backend;
        // The page asks for its history as soon as it opens, so this route must be slow before the
        // push. The handler stays registered until cleanup(), after this function's locals are
        // gone; slow is therefore captured by value, and b is reached through this.
        if (pending.contains(QLatin1String("history")))
            backend.route("GET", "/api/pos/shift-closure/history/wien",
                          [&, slow](const Request&) { return slow(Response::json({{"closures", b->shiftHistory}})); });
        // openScreen() would wait until the history had loaded, which would end the very state the
        // first row tests.
        b->f->router()->push(routes::shiftClosure(QStringLiteral("wien")));
        b->f->waitForLocation(routes::shiftClosure(QStringLiteral("wien")));
        auto* screen = qobject_cast<ShiftClosureScreen*>(b->f->page());
        if (!pending.contains(QLatin1String("history"))) {
            waitFor([&] { return screen->historyCards().size() == 1; }, QStringLiteral("the history"));
            backend.route("GET", "/api/pos/staff/wien", [&, slow](const Request&) { return slow(Response::json({{"staff", b->staff}})); });
            backend.route("POST", "/api/pos/shift-closure/create", slow(b->shiftCreateAnswer));
            // The id comes from the path: a request for /api/pos/shift-closure/4 is answered with
            // shiftClosures["4"], and the new closure's printout with "9".
            backend.route("GET", "/api/pos/shift-closure/:id", [&, slow](const Request& r) {
                return slow(Response::json(b->shiftClosures[r.params.value("id").toStdString()]));
            });
            if (pending.endsWith(QLatin1String("/4"))) {
                QTest::mouseClick(screen->historyCards()[0], Qt::LeftButton, {}, QPoint(20, 20));
            } else if (pending.endsWith(QLatin1String("create"))) {
                createWith("staffChoiceWithPrint");
            } else {
                // Taps directly, because openChoice() would wait for the rows and the staff
                // request would no longer be pending.
                b->f->tap(QStringLiteral("shiftClosureCreate"));
            }
        }
        // The count rises when the request arrives, and its answer is held back for 300 ms. The
        // page therefore goes in between. The screen pointer must not be used after that.
        waitFor([&] { return b->count(pending) >= 1; }, QStringLiteral("the request to ") + pending);
        const int jobsBefore = int(b->printer.jobs().size());
        QCOMPARE(b->failuresAfterThePageGoes(), QStringList());
        QVERIFY(!b->dialog());   // the choice closes with its page
        // Exactly one job more: leaving the page must neither drop the printout nor cause it
        // twice.
        if (pending.endsWith(QLatin1String("create")) || pending.endsWith(QLatin1String("/4")))
            QCOMPARE(int(b->printer.jobs().size()), jobsBefore + 1);   // what was asked for still prints
    }
};

// Supplies main(). The .moc include has to follow because the Q_OBJECT class is defined in this
// source file and not in a header.
VPOS_TEST_MAIN(ShiftClosureScreenTest)
#include "test_shift_closure_screen.moc"
