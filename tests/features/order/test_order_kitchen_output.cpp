// What the order screen hands to kitchen and bar, against the fake back end
// and two fake printers on loopback sockets, tickets read back with the
// ESC/POS decoder: "Absenden" in each output mode, failing printers and
// settings, units added while a send runs, the storno tickets, the pay
// action and the special bookings.
#include "features/order/services/order_kitchen_output.h"

#include "order_output_bed.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

// A macro rather than a function, because QVERIFY2 leaves the calling test by a return. It polls
// the condition for up to five seconds; the second argument must be a string literal, since it is
// joined to the text before it.
#define WAIT_FOR(condition, what) QVERIFY2(QTest::qWaitFor([&] { return bool(condition); }, 5000), "waited for " what)

namespace {

// Blocks the test until the task has ended and hands back its result, so a test can compare the
// end of an action in one line.
template <class T>
T run(QCoro::Task<T> task)
{
    return awaitTask(std::move(task));
}

// The last argument is the number of units already printed: Schnitzel has 1 of 4, Bier has no
// count at all and Pfand has 0. New are therefore 3 Schnitzel, 2 Bier and 2 Pfand, the numbers the
// tests below expect.
Json threeLines()
{
    return Json::array({stored("/product/schnitzel", "Schnitzel", 4, 14.9, 10, 1), stored("/product/bier", "Bier", 2, 4.5, 20, std::nullopt),
                        stored("/product/pfand", "Pfand", 2, 1.0, 20, 0)});
}

}  // namespace

class OrderKitchenOutputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendPrintsTheNewUnitsAndCountsThem()
    {
        Fixture f;
        Till& till = f.open(threeLines());
        QCOMPARE(run(sendToKitchen(f.output(till))), OrderActionEnd::redirect);
        QVERIFY(f.kitchen.waitForJobs(1));
        QVERIFY(f.bar.waitForJobs(1));
        // 4 ordered less 1 already printed leaves 3; the ticket shows the difference, not the
        // quantity of the line.
        QCOMPARE(productLines(f.kitchen.lastJob()), QStringList{QStringLiteral("3x Schnitzel")});
        QCOMPARE(productLines(f.bar.lastJob()), QStringList{QStringLiteral("2x Bier")});  // the deposit stays off
        QVERIFY(hasLine(f.kitchen.lastJob(), QStringLiteral("Tisch: T1")));
        QVERIFY(!hasLine(f.kitchen.lastJob(), QStringLiteral("STORNO")));
        // Polled, because the count may reach the server after the send has returned. The deposit
        // counts as handed over as well, although it is on no ticket; otherwise it would stay new
        // and the third send below could not end as "leave".
        WAIT_FOR(f.serverPrinted() == (QMap<QString, int>{{"Schnitzel", 4}, {"Bier", 2}, {"Pfand", 2}}),
                 "all units counted as printed");
        QCOMPARE(till.noticeTexts(), QStringList{QStringLiteral("Küchen-/Thekenbon wird gedruckt...")});
        // A sent cart is moved to "checkout" but is still the open cart of its seat.
        QCOMPARE(f.bed.store().openCartOfSeat("/seat/t1")->value("status", ""), std::string("checkout"));

        // The send stays marked until the screen has left.
        QVERIFY(till.c().isSending());
        // A second press while the first is still marked ends as "nothing", so it can neither
        // print nor redirect again.
        QCOMPARE(run(sendToKitchen(f.output(till))), OrderActionEnd::nothing);

        // Nothing new (the table opened again): leaving without a write or a ticket.
        till.c().setSending(false);
        // The number of requests so far; it must be the same after the next send, which proves
        // that no write went out.
        const int puts = f.bed.backend.requests().size();
        QCOMPARE(run(sendToKitchen(f.output(till))), OrderActionEnd::leave);
        QCOMPARE(int(f.bed.backend.requests().size()), puts);
        QCOMPARE(f.kitchen.jobs().size(), size_t(1));
        // Unlike the redirect above, leaving without a send does not keep the mark.
        QVERIFY(!till.c().isSending());
    }

    // The mode of the branch's settings decides between tickets and monitor.
    void outputModes_data()
    {
        // The monitor switch matters only while the mode is empty: on means no tickets, off means
        // tickets. A mode that is set wins over it, as "printer-only" with the monitor on shows.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("monitorEnabled");
        QTest::addColumn<bool>("prints");
        QTest::newRow("monitor-only") << "monitor-only" << false << false;
        // Blanks around the word and capital letters make no difference.
        QTest::newRow("MONITOR with blanks") << "  MONITOR " << false << false;
        QTest::newRow("both") << "both" << true << true;
        QTest::newRow("printer-only") << "printer-only" << true << true;
        QTest::newRow("empty, monitor on") << "" << true << false;
        QTest::newRow("empty, monitor off") << "" << false << true;
        // A word that is not known prints, even with the monitor switched on, so a mistyped mode
        // does not silence the printers.
        QTest::newRow("unknown word") << "kitchen" << true << true;
    }
    void outputModes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, monitorEnabled);
        QFETCH(bool, prints);
        Fixture f;
        // Both printers are configured in each row, so a missing ticket can come only from the
        // mode.
        f.setSettings(mode.toUtf8().constData(), monitorEnabled, true, true);
        Till& till = f.open(threeLines());
        QCOMPARE(run(sendToKitchen(f.output(till))), OrderActionEnd::redirect);
        // The count is the same in each row: on a monitor the units are handed over just as they
        // are on paper.
        WAIT_FOR(f.serverPrinted() == (QMap<QString, int>{{"Schnitzel", 4}, {"Bier", 2}, {"Pfand", 2}}),
                 "units handed over");
        // Compared for equality, so the rows without tickets also prove that no printer was even
        // contacted.
        QCOMPARE(f.kitchen.connectionCount() > 0, prints);
        QCOMPARE(f.bar.connectionCount() > 0, prints);
        QCOMPARE(till.noticeTexts().last(), prints ? QStringLiteral("Küchen-/Thekenbon wird gedruckt...")
                                                   : QStringLiteral("Bestellung an Küche gesendet"));
    }

    // In printer mode a station without a printer has nothing to wait for:
    // its units count as handed over instead of staying new for ever.
    void aStationWithoutPrinterHandsItsUnitsOver_data()
    {
        QTest::addColumn<bool>("withKitchen");
        QTest::addColumn<bool>("withBar");
        QTest::newRow("kitchen printer only") << true << false;
        QTest::newRow("bar printer only") << false << true;
        QTest::newRow("no printer at all") << false << false;
    }
    void aStationWithoutPrinterHandsItsUnitsOver()
    {
        QFETCH(bool, withKitchen);
        QFETCH(bool, withBar);
        Fixture f;
        f.setSettings("printer-only", false, withKitchen, withBar);
        Till& till = f.open(threeLines());
        QCOMPARE(run(sendToKitchen(f.output(till))), OrderActionEnd::redirect);
        // All three rows expect the same full count, also the one without any printer, where the
        // send succeeds with no ticket at all.
        WAIT_FOR(f.serverPrinted() == (QMap<QString, int>{{"Schnitzel", 4}, {"Bier", 2}, {"Pfand", 2}}),
                 "every unit handed over");
        // A missing station does not send its ticket to the other printer here; only the printer
        // that is configured is contacted. The full storno further down behaves differently.
        QCOMPARE(f.kitchen.connectionCount() > 0, withKitchen);
        QCOMPARE(f.bar.connectionCount() > 0, withBar);
    }

    // A station whose printer fails keeps its units new; the one that
    // printed counts its units. The screen stays with the error.
    void aFailedPrinterKeepsItsUnitsNew()
    {
        Fixture f;
        // Refuses connections on a loopback address of its own, so the bar fails while the kitchen
        // goes on working.
        FakeNetworkPrinter refusing(FakeNetworkPrinter::Mode::refuse, QStringLiteral("127.0.0.3"));
        Json settings = f.master.posSettings["b1"];
        settings["barPrinter"] = printerAt(refusing, "schank");
        f.master.posSettings["b1"] = settings;
        f.master.install(f.bed.backend);
        Till& till = f.open(threeLines());
        // One failed station is enough to keep the screen, even though the other one has printed.
        QCOMPARE(run(sendToKitchen(f.output(till))), OrderActionEnd::stay);
        QVERIFY(f.kitchen.waitForJobs(1));
        // Counting goes station by station: the kitchen's 4 are written while Bier stays at 0. If
        // the failed units were counted too, no later send would print them.
        WAIT_FOR(f.serverPrinted().value("Schnitzel") == 4, "the kitchen's units counted");
        QCOMPARE(f.serverPrinted().value("Bier"), 0);
        QCOMPARE(till.noticeTexts(), QStringList{QStringLiteral("Druck fehlgeschlagen – bitte erneut senden")});
        // The mark has to be gone after a failure, or the second send below would end as
        // "nothing".
        QVERIFY(!till.c().isSending());

        // Sent again with the bar back: only the beer goes out.
        settings["barPrinter"] = printerAt(f.bar, "schank");
        f.master.posSettings["b1"] = settings;
        f.master.install(f.bed.backend);
        // The Schnitzel stands at 4 of 4 by now, so only the bar has something new, and the
        // kitchen's job count stays at 1.
        QCOMPARE(run(sendToKitchen(f.output(till))), OrderActionEnd::redirect);
        QVERIFY(f.bar.waitForJobs(1));
        QCOMPARE(productLines(f.bar.lastJob()), QStringList{QStringLiteral("2x Bier")});
        QCOMPARE(f.kitchen.jobs().size(), size_t(1));
    }

    // Settings that cannot be read are no monitor mode: nothing printed,
    // nothing counted, the screen stays.
    void unreadableSettingsSendNothing()
    {
        Fixture f;
        // Replaces the settings route by an error before the seat is opened, so no readable
        // settings come from the back end at any point of this test.
        f.bed.backend.route("GET", "/api/pos/settings", Response::error(500, "down"));
        Till& till = f.open(threeLines());
        QCOMPARE(run(sendToKitchen(f.output(till))), OrderActionEnd::stay);
        QCOMPARE(f.kitchen.connectionCount() + f.bar.connectionCount(), 0);
        // Exactly the counts the cart started with: 1, 0 and 0.
        QCOMPARE(f.serverPrinted(), (QMap<QString, int>{{"Schnitzel", 1}, {"Bier", 0}, {"Pfand", 0}}));
        QCOMPARE(till.notices.size(), size_t(1));
        // Only the start of the text is compared, since what follows depends on the error.
        QVERIFY(till.notices[0].text.startsWith(QStringLiteral("Fehler beim Senden: ")));
        QCOMPARE(till.notices[0].kind, OrderNoticeKind::error);
        QVERIFY(!till.c().isSending());
    }

    // Units added while the send runs were on no ticket and stay new.
    void unitsAddedDuringASendStayNew()
    {
        Fixture f;
        Till& till = f.open(threeLines());
        // The gate closes before the send starts, so that its save is caught there and the cart
        // can be changed in the middle of the action.
        till.gate->setHolding(true);
        // The task starts running at once and stops at the held save; it is kept in a variable to
        // be awaited after the change.
        auto send = sendToKitchen(f.output(till));
        WAIT_FOR(!till.gate->pending().empty(), "the send's save at the gate");
        spawn(till.c().increaseCartItem(0));  // a fifth schnitzel
        // Opening the gate lets later calls pass; the flush moves on those already waiting. Both
        // are needed for the send to end.
        till.gate->setHolding(false);
        till.gate->flush();
        QCOMPARE(awaitTask(std::move(send)), OrderActionEnd::redirect);
        QVERIFY(f.kitchen.waitForJobs(1));
        // The ticket holds the units of the moment the send began, 4 - 1 = 3, and not the fifth
        // one.
        QCOMPARE(productLines(f.kitchen.lastJob()), QStringList{QStringLiteral("3x Schnitzel")});
        QVERIFY(OrderTestBed::waitForSaves(till));
        QCOMPARE(till.c().cartItems()[0].quantity, 5);
        // Printed must be 4 and not 5. Counting the current quantity would mark the fifth unit as
        // handed over although no ticket carried it; this way 5 - 4 = 1 is left for the next send.
        QCOMPARE(till.c().cartItems()[0].printed(), 4);
        WAIT_FOR(f.serverPrinted().value("Schnitzel") == 4, "four of five counted on the server");
    }

    // Storno tickets per station; an entry leaves the queue once its
    // station took the ticket, the bar's waits while the bar is away.
    void cancelledUnitsPrintStornoTicketsPerStation_data()
    {
        QTest::addColumn<bool>("barWorks");
        QTest::newRow("both print") << true;
        QTest::newRow("bar away") << false;
    }
    void cancelledUnitsPrintStornoTicketsPerStation()
    {
        QFETCH(bool, barWorks);
        Fixture f;
        FakeNetworkPrinter refusing(FakeNetworkPrinter::Mode::refuse, QStringLiteral("127.0.0.3"));
        if (!barWorks) {
            // The broken bar is set up before the seat is opened.
            f.master.posSettings["b1"]["barPrinter"] = printerAt(refusing, "schank");
            f.master.install(f.bed.backend);
        }
        // Each line has all its units printed, 3 of 3 Bier and 2 of 2 Suppe, so one "-" on each
        // takes away a unit its station already knows about and queues one cancellation.
        Json lines = Json::array({stored("/product/bier", "Bier", 3, 4.5, 20, 3), stored("/product/suppe", "Suppe", 2, 5.5, 7, 2)});
        Till& till = f.open(lines);
        spawn(till.c().removeFromCart(0));
        spawn(till.c().removeFromCart(1));
        QVERIFY(OrderTestBed::waitForSaves(till));
        QCOMPARE(till.c().pendingCancellations().size(), size_t(2));
        // True only when each station took its ticket; with the bar away the call gives false,
        // although the kitchen's ticket was printed.
        QCOMPARE(run(printPendingCancellations(f.output(till))), barWorks);
        QVERIFY(f.kitchen.waitForJobs(1));
        QVERIFY(hasLine(f.kitchen.lastJob(), QStringLiteral("STORNO")));
        QVERIFY(hasLine(f.kitchen.lastJob(), QStringLiteral("Tisch: T1")));
        // Shows the 1 unit taken away, not the 1 of 2 that is left on the line; the bar below
        // makes it plainer, with 1 cancelled and 2 left.
        QCOMPARE(productLines(f.kitchen.lastJob()), QStringList{QStringLiteral("1x Suppe")});
        if (barWorks) {
            QVERIFY(f.bar.waitForJobs(1));
            QVERIFY(hasLine(f.bar.lastJob(), QStringLiteral("STORNO")));
            QCOMPARE(productLines(f.bar.lastJob()), QStringList{QStringLiteral("1x Bier")});
            QVERIFY(till.c().pendingCancellations().empty());
            QVERIFY(till.noticeTexts().isEmpty());
        } else {
            // Only the bar's entry is still queued. The kitchen's has left, so a later attempt
            // does not print it a second time.
            QCOMPARE(till.c().pendingCancellations().size(), size_t(1));
            QCOMPARE(till.c().pendingCancellations()[0].item.name, QStringLiteral("Bier"));
            QVERIFY(till.noticeTexts().last().startsWith(QStringLiteral("Stornobon konnte nicht gedruckt werden")));
        }
    }

    // Unreadable settings keep the cancellations for the next print.
    void cancellationsWaitForReadableSettings()
    {
        Fixture f;
        Till& till = f.open(Json::array({stored("/product/bier", "Bier", 2, 4.5, 20, 2)}));
        // One of two printed units is taken away, which queues one cancellation for the bar.
        spawn(till.c().removeFromCart(0));
        QVERIFY(OrderTestBed::waitForSaves(till));
        // The settings fail only after the change has been saved, so the print is the step that
        // meets the error.
        f.bed.backend.route("GET", "/api/pos/settings", Response::error(500, "down"));
        run(printPendingCancellations(f.output(till)));
        // The entry must survive, because the queue is what the next attempt prints from.
        QCOMPARE(till.c().pendingCancellations().size(), size_t(1));
        QCOMPARE(f.bar.connectionCount(), 0);
    }

    // Clearing the table: every printed unit, deposits included; a station
    // without a printer of its own uses the other one.
    void fullStornoFallsBackToTheOtherPrinter()
    {
        Fixture f;
        // Only the bar has a printer, so the kitchen's part has to find its way there.
        f.setSettings("printer-only", false, false, true);
        f.master.install(f.bed.backend);
        // 2 of 3 Suppe, 1 of 1 Pfand and 0 of 1 Bier are printed. The ticket goes by the printed
        // count: "2x Suppe" and "1x Pfand", and no line for the Bier, which no station has seen.
        Till& till = f.open(Json::array({stored("/product/suppe", "Suppe", 3, 5.5, 7, 2), stored("/product/pfand", "Pfand", 1, 1.0, 20, 1),
                                         stored("/product/bier", "Bier", 1, 4.5, 20, 0)}));
        run(printFullCancellationReceipt(f.output(till), till.c().cartItems()));
        // Two jobs on one printer: the stations keep separate tickets even when they share it, the
        // kitchen's first.
        QVERIFY(f.bar.waitForJobs(2));
        QCOMPARE(productLines(f.bar.jobs()[0]), QStringList{QStringLiteral("2x Suppe")});
        QVERIFY(hasLine(f.bar.jobs()[0], QStringLiteral("STORNO")));
        QCOMPARE(productLines(f.bar.jobs()[1]), QStringList{QStringLiteral("1x Pfand")});
        QCOMPARE(f.kitchen.connectionCount(), 0);
    }

    void payPrintsWhatIsNewAndOpensTheCheckout()
    {
        Fixture f;
        f.setSettings("", true, true, true);  // an empty mode with the monitor: as "Absenden" reads it
        f.master.install(f.bed.backend);
        Till& till = f.open(threeLines());
        // The result carries both how the action ended and, for a checkout, the route to open.
        PayEnd end = run(payCart(f.output(till)));
        QCOMPARE(end.end, OrderActionEnd::checkout);
        QCOMPARE(end.route, QStringLiteral("/checkout/b1/7/stube/t1"));
        // With an empty mode and the monitor on, paying prints nothing and contacts no printer,
        // yet the checkout still opens.
        QCOMPARE(f.kitchen.connectionCount() + f.bar.connectionCount(), 0);
        QCOMPARE(f.bed.store().openCartOfSeat("/seat/t1")->value("status", ""), std::string("checkout"));
        // Cleared again although the checkout was reached, so the same session can pay a second
        // time below.
        QVERIFY(!till.c().isCheckingOut());

        f.setSettings("both", true, true, true);
        f.master.install(f.bed.backend);
        end = run(payCart(f.output(till)));
        QCOMPARE(end.end, OrderActionEnd::checkout);
        QVERIFY(f.kitchen.waitForJobs(1));
        // The first pay left the units new, so with tickets switched on the full 4 - 1 = 3 are
        // printed now.
        QCOMPARE(productLines(f.kitchen.lastJob()), QStringList{QStringLiteral("3x Schnitzel")});
        WAIT_FOR(f.serverPrinted().value("Bier") == 2, "printed before checkout");
    }

    void aNegativeTotalIsNoCheckout()
    {
        Fixture f;
        // 2 x -1.0 makes a total of -2.0. Both units are already printed, so nothing new is left
        // to hand out and the total alone decides.
        Till& till = f.open(Json::array({stored("/product/pfand", "Pfand", 2, -1.0, 20, 2)}));
        const PayEnd end = run(payCart(f.output(till)));
        QCOMPARE(end.end, OrderActionEnd::stay);
        QCOMPARE(till.noticeTexts(), QStringList{QStringLiteral("Negative Pfandretoure bitte über Kassenausgang/Retoure buchen.")});
        // The refusal must release the mark, or the pay button would stay blocked after the cart
        // is corrected.
        QVERIFY(!till.c().isCheckingOut());
    }

    // The write before the checkout fails: no checkout, and the waiter reads
    // why the pay button did not open it.
    void aFailedSaveBeforeCheckoutIsShown()
    {
        Fixture f;
        Till& till = f.open(Json::array({stored("/product/bier", "Bier", 2, 4.5, 20, 2)}));
        // Set after the seat has loaded, so only writes to the cart fail from here on.
        f.bed.backend.route("PUT", "/api/pos/cart", Response::error(503, "down"));
        const PayEnd end = run(payCart(f.output(till)));
        QCOMPARE(end.end, OrderActionEnd::stay);
        QCOMPARE(till.noticeTexts(), QStringList{QStringLiteral("Speichern fehlgeschlagen — bitte erneut versuchen.")});
        QVERIFY(!till.c().isCheckingOut());
        // The failed write does not cost the waiter the order: the line is still on the screen.
        QCOMPARE(till.c().cartItems().size(), size_t(1));
    }

    void specialBookingBooksOnceAndClearsTheSeat()
    {
        Fixture f;
        std::vector<Json> bookings;
        // Three failures, because one press tries the clearing three times; the next test counts
        // those calls. The first press uses them up and the second one succeeds.
        int clearFailures = 3;
        f.bed.backend.route("POST", "/api/pos/special-order", [&](const Request& r) {
            bookings.push_back(*r.json());
            return Response::json(Json{{"success", true}});
        });
        f.bed.backend.route("POST", "/api/pos/cart/clear-seat", [&](const Request&) {
            if (clearFailures > 0) {
                --clearFailures;
                return Response::error(503, "busy");
            }
            return Response::json(Json{{"success", true}, {"clearedCount", 1}});
        });
        // The middle part of the seat's name becomes the type of the booking, "bruch", as the body
        // below shows.
        const QString seat = QStringLiteral("special-bruch-b1");
        Till& till = f.open(Json::array(), seat);
        OrderScreenCartItem glass = newLine(QStringLiteral("/product/bier"), 2, 4.5);
        OrderScreenCartItem unknown = newLine(QStringLiteral("/product/weg"), 1, 2.0);
        QVERIFY(till.c().setCartItems({glass, unknown}));
        QVERIFY(OrderTestBed::waitForSaves(till));

        // The seat cannot be cleared: booked, the lines stay, the user is told.
        QCOMPARE(run(payCart(f.output(till))).end, OrderActionEnd::stay);
        QCOMPARE(bookings.size(), size_t(1));
        const Json& body = bookings[0];
        QCOMPARE(body["type"], Json("bruch"));
        // newLine() is given no tax here; the booking carries 20 for the product in the catalogue
        // and also for the one that is not there.
        QCOMPARE(body["items"][0]["tax"], Json(20.0));
        QCOMPARE(body["items"][1]["tax"], Json(20.0));  // not in the catalogue
        QCOMPARE(body["items"][0]["quantity"], Json(2));
        QCOMPARE(body["branchId"], Json("/branch/b1"));
        QCOMPARE(body["staffId"], Json("/staff/1"));
        QCOMPARE(body["staffName"], Json("Anna Berger"));
        QCOMPARE(body["notes"], Json(""));
        // The lines must not vanish from the screen while the seat still holds them.
        QCOMPARE(till.c().cartItems().size(), size_t(2));
        QVERIFY(till.noticeTexts().last().startsWith(QStringLiteral("Sonderbuchung gebucht")));

        // Again: only the seat is cleared, nothing is booked twice.
        QCOMPARE(run(payCart(f.output(till))).end, OrderActionEnd::toMap);
        QCOMPARE(bookings.size(), size_t(1));
        QVERIFY(till.c().cartItems().empty());
        // The cart id goes with the lines, so the next order on this seat does not write to the
        // cart that was cleared.
        QVERIFY(!till.c().currentCartId());
        QCOMPARE(till.noticeTexts().last(), QStringLiteral("Sonderbuchung erfolgreich abgesendet"));
    }

    // Booked, the seat not cleared, and the waiter goes on: the next
    // "Abschließen" books what came since (a new line, a raised unit) once,
    // never the first booking again, and then clears the seat.
    void specialBookingBooksWhatWasAddedAfterAFailedClearing()
    {
        Fixture f;
        std::vector<Json> bookings;
        // Records bookings and clearings in one list, because their order matters as well as their
        // number.
        QStringList calls;
        int clearFailures = 3;
        f.bed.backend.route("POST", "/api/pos/special-order", [&](const Request& r) {
            bookings.push_back(*r.json());
            calls << QStringLiteral("book");
            return Response::json(Json{{"success", true}});
        });
        f.bed.backend.route("POST", "/api/pos/cart/clear-seat", [&](const Request&) {
            calls << QStringLiteral("clear");
            if (clearFailures > 0) {
                --clearFailures;
                return Response::error(503, "busy");
            }
            return Response::json(Json{{"success", true}, {"clearedCount", 1}});
        });
        Till& till = f.open(Json::array(), QStringLiteral("special-bruch-b1"));
        const OrderScreenCartItem beer = newLine(QStringLiteral("/product/bier"), 2, 4.5);
        const OrderScreenCartItem glass = newLine(QStringLiteral("/product/glas"), 1, 2.0);
        QVERIFY(till.c().setCartItems({beer, glass}));
        QVERIFY(OrderTestBed::waitForSaves(till));
        QCOMPARE(run(payCart(f.output(till))).end, OrderActionEnd::stay);
        // One press books once and then tries the clearing three times. The booking comes first,
        // so a seat is never emptied before its lines are booked.
        QCOMPARE(calls, (QStringList{"book", "clear", "clear", "clear"}));

        // One more beer, the glass taken away again, a new line.
        const OrderScreenCartItem soup = newLine(QStringLiteral("/product/suppe"), 1, 3.9);
        // Against the first booking of 2 beer and 1 glass the cart now has 3 beer, no glass and 1
        // soup.
        QVERIFY(till.c().setCartItems({beer.copyWith(3), soup}));
        QVERIFY(OrderTestBed::waitForSaves(till));
        // Emptied so that the next comparison sees the second press alone.
        calls.clear();
        QCOMPARE(run(payCart(f.output(till))).end, OrderActionEnd::toMap);
        QCOMPARE(calls, (QStringList{"book", "clear"}));
        QCOMPARE(bookings.size(), size_t(2));
        const Json& items = bookings[1]["items"];
        // Two entries: the beer with 3 - 2 = 1 and the soup with 1. The glass was booked and then
        // taken away, but it adds no entry, not even a negative one.
        QCOMPARE(items.size(), size_t(2));
        QCOMPARE(items[0]["productId"], Json("/product/bier"));
        QCOMPARE(items[0]["quantity"], Json(1));
        QCOMPARE(items[1]["productId"], Json("/product/suppe"));
        QCOMPARE(items[1]["quantity"], Json(1));
        QVERIFY(till.c().cartItems().empty());
        // Once the seat is cleared the memory of the booking goes too; if it stayed, the next
        // order here would be reduced by units that belong to this one.
        QVERIFY(!till.c().specialBookingBooked());
    }

    void specialBookingOfAnEmptyCartSendsNothing()
    {
        Fixture f;
        int bookings = 0;
        // Counts calls instead of keeping the bodies, since the test expects none.
        f.bed.backend.route("POST", "/api/pos/special-order", [&](const Request&) {
            ++bookings;
            return Response::json(Json{{"success", true}});
        });
        Till& till = f.open(Json::array(), QStringLiteral("special-personal-b1"));
        QCOMPARE(run(payCart(f.output(till))).end, OrderActionEnd::stay);
        // The empty cart is refused before anything is sent, and the notice tells the waiter why
        // nothing happened.
        QCOMPARE(bookings, 0);
        QCOMPARE(till.noticeTexts(), QStringList{QStringLiteral("Warenkorb ist leer")});
    }

    void aSentOrderLeavesToTheTableMap()
    {
        Fixture f;
        Till& till = f.open(threeLines());
        // The result is optional, so the comparison demands both that a route is given and that it
        // is the map of the till's branch.
        QCOMPARE(run(redirectAfterOrder(f.output(till))), std::optional<QString>(QStringLiteral("/map/b1")));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it for the
// Q_OBJECT parts to link.
VPOS_TEST_MAIN(OrderKitchenOutputTest)
#include "test_order_kitchen_output.moc"
