// The checkout's booking as the seat's run, against the fake back end, fake
// kitchen, bar and receipt printers on loopback sockets and a ZVT peer: a
// second event while it runs (the checkout closed at each step, a second
// tap, the checkout opened again on the seat) changes nothing of what is
// booked, redeemed, opened and printed, and what the cashier must know
// reaches the window once the checkout has gone.
#include "core/providers/payment_provider.h"
#include "features/order/services/seat_session.h"
#include "features/order/services/seat_sessions.h"

#include "checkout_fixture.h"
#include "escpos_decoder.h"
#include "fake_zvt_terminal.h"

#include "test_main.h"

#include <QCoroTimer>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// How many tickets of `printer` carry a line starting with `text`.
int ticketsWith(const FakeNetworkPrinter& printer, const char* text)
{
    int count = 0;
    for (const QByteArray& job : printer.jobs()) {
        if (decodeEscPos(job).lineStartingWith(QString::fromUtf8(text)))
            ++count;
    }
    return count;
}

}  // namespace

class CheckoutRunTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CheckoutFixture> f;
    std::unique_ptr<FakeNetworkPrinter> drawer;
    std::vector<Notice> windowNotices;

    // T1 with two Schnitzel and a beer not yet printed, the voucher HIRSCH5
    // (5,00 €) applied, paid in cash with the drawer on.
    CheckoutController* openTableWithVoucher()
    {
        auto& prefs = f->platform.preferences();
        prefs.setBool("cash_drawer_enabled", true);
        prefs.setInt("cash_drawer_pin", 0);
        prefs.setBool("use_backend_printer_settings", false);
        prefs.setString("printer_ip", drawer->address());
        prefs.setInt("printer_port", drawer->port());
        prefs.setString("cart_wien_wien-t1", "{}");
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 0),
                                           line("/product/bier", "Bier", 1, 4.5, 20, 0)}));
        CheckoutController* c = f->open("wien-t1");
        QObject::connect(f->runs().get(), &AppRuns::noticePosted, f->runs().get(),
                         [this](const Notice& notice) { windowNotices.push_back(notice); });
        f->voucherAnswer = Response::json(Json{{"valid", true}, {"code", "HIRSCH5"}, {"redeemableAmount", 5}});
        c->setVoucherCode(QStringLiteral("HIRSCH5"));
        awaitTask(c->validateVoucher());
        return c;
    }
    QStringList windowTexts() const
    {
        QStringList texts;
        for (const Notice& n : windowNotices)
            texts << n.title + QLatin1Char('|') + n.text;
        return texts;
    }
    void delayRoute(const char* method, const char* path, std::function<Response(const Request&)> answer, int ms)
    {
        f->backend.route(method, path, [answer, ms](const Request& r) {
            Response response = answer(r);
            response.delayMs = ms;
            return response;
        });
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<CheckoutFixture>();
        drawer = std::make_unique<FakeNetworkPrinter>(FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.4"));
        windowNotices.clear();
    }
    void cleanup()
    {
        f->checkout.reset();
        QVERIFY(f->runsEnded());
        QTest::qWait(20);
        f.reset();
        drawer.reset();
    }

    // Whatever happens while the booking runs, the bill is booked once, the
    // voucher redeemed once, the drawer opened once, each unit reaches
    // kitchen and bar once, the receipt prints once and the till's copy of
    // the cart goes.
    void aSecondEventDuringTheBookingChangesNothingBooked_data()
    {
        QTest::addColumn<QString>("step");    // where the booking is when it happens
        QTest::addColumn<QString>("event");
        QTest::newRow("checkout closed during the request") << "request" << "close";
        QTest::newRow("checkout closed during the redemption") << "redemption" << "close";
        QTest::newRow("checkout closed during the kitchen step") << "kitchen" << "close";
        QTest::newRow("second tap on pay during the request") << "request" << "tap";
        QTest::newRow("second tap on pay during the kitchen step") << "kitchen" << "tap";
        QTest::newRow("checkout opened again during the request") << "request" << "reopen";
        QTest::newRow("checkout opened again during the redemption") << "redemption" << "reopen";
    }
    void aSecondEventDuringTheBookingChangesNothingBooked()
    {
        QFETCH(QString, step);
        QFETCH(QString, event);
        if (step == QLatin1String("request")) {
            f->checkoutAnswer = [this](const Json& body) {
                Response r = f->bookAndAnswer(body, true);
                r.delayMs = 300;
                return r;
            };
        } else if (step == QLatin1String("redemption")) {
            delayRoute("POST", "/api/pos/voucher/redeem", [this](const Request& r) {
                f->redeemBodies.push_back(*r.json());
                return Response::json(Json{{"success", true}});
            }, 300);
        } else {
            delayRoute("GET", "/api/pos/settings", [this](const Request&) { return Response::json(f->data.posSettings["wien"]); },
                       300);
        }
        CheckoutController* c = openTableWithVoucher();
        auto flow = startTask(c->processPayment(QStringLiteral("print")));
        const QString key = c->runKey();
        QVERIFY(f->runs()->isRunning(key));
        if (step == QLatin1String("request"))
            WAIT_FOR(f->checkoutBodies.size() == 1, "the checkout request");
        else if (step == QLatin1String("redemption"))
            WAIT_FOR(f->redeemBodies.size() == 1, "the redemption");
        else
            WAIT_FOR(!f->backend.requestsTo(QStringLiteral("/api/pos/settings")).empty(), "the kitchen step");

        if (event == QLatin1String("close")) {
            f->checkout.reset();
        } else if (event == QLatin1String("tap")) {
            QVERIFY(!c->canPay());
            auto again = startTask(c->processPayment(QStringLiteral("print")));
            QVERIFY(again->done);   // refused at once
        } else {
            // The checkout of the seat closes and opens again: the new one
            // shows the running booking and cannot start another.
            CheckoutController* reopened = f->open("wien-t1", false, false);
            QVERIFY(reopened->state().processing);
            QCOMPARE(reopened->state().statusText, QStringLiteral("Die Buchung dieses Tisches läuft noch..."));
            WAIT_FOR(!reopened->state().cartLoading || !f->runs()->isRunning(key), "the reopened checkout's load");
            QVERIFY(!reopened->canPay());
            auto tap = startTask(reopened->processPayment(QStringLiteral("print")));
            QVERIFY(tap->done);
        }
        QVERIFY(f->runsEnded());
        // The checkout still shown leaves after the redirect's wait.
        QVERIFY2(QTest::qWaitFor([&] {
                     if (!flow->done && f->platform.clock().activeTimerCount() > 0)
                         f->platform.clock().advance(1000ms);
                     return flow->done;
                 }, 5000),
                 "the first flow to end");

        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        QCOMPARE(f->redeemBodies.size(), size_t(1));
        QCOMPARE(f->redeemBodies[0]["orderId"], "/invoice/1001");
        QVERIFY(drawer->waitForJobs(1));
        QTest::qWait(50);
        QCOMPARE(drawer->jobs().size(), size_t(1));
        QCOMPARE(drawer->lastJob().toHex(), QByteArray("1b700019fa"));
        QCOMPARE(ticketsWith(f->kitchen, "2x Schnitzel"), 1);
        QCOMPARE(ticketsWith(f->bar, "1x Bier"), 1);
        QCOMPARE(f->kitchen.jobs().size(), size_t(1));
        QCOMPARE(f->bar.jobs().size(), size_t(1));
        QCOMPARE(f->receipts->outputs, QStringList{"print /invoice/1001"});
        QVERIFY(!f->platform.preferences().contains("cart_wien_wien-t1"));
        // Nothing went wrong: nothing for the window.
        QVERIFY2(windowNotices.empty(), qPrintable(windowTexts().join('\n')));
    }

    // The checkout closed while the request runs and the request fails: the
    // cashier learns it at window level, with the reason.
    void aFailedRequestAfterTheCheckoutClosedReachesTheWindow()
    {
        f->checkoutAnswer = [](const Json&) {
            Response r = Response::error(409, "Tisch ist gesperrt");
            r.delayMs = 200;
            return r;
        };
        CheckoutController* c = openTableWithVoucher();
        auto flow = startTask(c->processPayment(QStringLiteral("print")));
        WAIT_FOR(f->checkoutBodies.size() == 1, "the checkout request");
        f->checkout.reset();
        QVERIFY(f->runsEnded());
        QCOMPARE(windowNotices.size(), size_t(1));
        QCOMPARE(windowNotices[0].title, QStringLiteral("Rechnung nicht erstellt"));
        QCOMPARE(windowNotices[0].text, QStringLiteral("Fehler beim Abschließen: Tisch ist gesperrt"));
        QVERIFY(f->redeemBodies.empty());
        QCOMPARE(drawer->connectionCount(), 0);
        QVERIFY(f->platform.preferences().contains("cart_wien_wien-t1"));   // nothing was booked
    }

    // A redemption refused after the checkout closed: the invoice stands, the
    // receipt (which would name the voucher) is not printed, and the window
    // names the invoice and the voucher to settle.
    void aRefusedRedemptionAfterTheCheckoutClosedNamesInvoiceAndVoucher()
    {
        delayRoute("POST", "/api/pos/voucher/redeem", [this](const Request& r) {
            f->redeemBodies.push_back(*r.json());
            return Response::error(503, "Gutscheinserver nicht erreichbar");
        }, 200);
        CheckoutController* c = openTableWithVoucher();
        auto flow = startTask(c->processPayment(QStringLiteral("print")));
        WAIT_FOR(f->redeemBodies.size() == 1, "the redemption");
        f->checkout.reset();
        QVERIFY(f->runsEnded());
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        QVERIFY(f->receipts->outputs.isEmpty());
        QCOMPARE(ticketsWith(f->kitchen, "2x Schnitzel"), 1);   // the rest of the booking ran
        QVERIFY(!f->platform.preferences().contains("cart_wien_wien-t1"));
        QCOMPARE(windowNotices.size(), size_t(1));
        QCOMPARE(windowNotices[0].title, QStringLiteral("Gutschein nicht eingelöst"));
        const QString text = windowNotices[0].text;
        QVERIFY2(text.contains(QStringLiteral("HIRSCH5")) && text.contains(QStringLiteral("RE-1001")) &&
                     text.contains(QStringLiteral("Gutscheinserver nicht erreichbar")),
                 qPrintable(text));
    }

    // The redemption failed while the checkout was shown, and the cashier
    // closes it without settling: the window still names what is open.
    void closingTheCheckoutWithAnUnsettledVoucherIsSaid()
    {
        f->redeemFailures = 1;
        CheckoutController* c = openTableWithVoucher();
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QVERIFY(c->state().failedRedemption);
        QVERIFY(windowNotices.empty());
        QVERIFY(f->toasted(QStringLiteral("Fehler beim Gutschein einlösen: Gutscheinserver nicht erreichbar")));
        f->checkout.reset();
        QCOMPARE(windowNotices.size(), size_t(1));
        QCOMPARE(windowNotices[0].title, QStringLiteral("Gutschein nicht eingelöst"));
        QVERIFY2(windowNotices[0].text.contains(QStringLiteral("RE-1001")), qPrintable(windowNotices[0].text));
        QVERIFY(f->receipts->outputs.isEmpty());
    }

    // A kitchen ticket that did not print after the checkout closed is told
    // at window level: the table is paid, the kitchen knows nothing.
    void aKitchenTicketNotPrintedAfterTheCheckoutClosedReachesTheWindow()
    {
        FakeNetworkPrinter away(FakeNetworkPrinter::Mode::refuse, QStringLiteral("127.0.0.5"));
        f->data.posSettings["wien"]["kitchenPrinter"] = printerAt(away, "kueche");
        delayRoute("GET", "/api/pos/settings", [this](const Request&) { return Response::json(f->data.posSettings["wien"]); }, 200);
        CheckoutController* c = openTableWithVoucher();
        auto flow = startTask(c->processPayment(QStringLiteral("print")));
        WAIT_FOR(!f->backend.requestsTo(QStringLiteral("/api/pos/settings")).empty(), "the kitchen step");
        f->checkout.reset();
        QVERIFY(f->runsEnded());
        bool told = false;
        for (const Notice& n : windowNotices)
            told = told || n.text.startsWith(QStringLiteral("Bon für KÜCHE konnte nicht gedruckt werden"));
        QVERIFY2(told, qPrintable(windowTexts().join('\n')));
    }

    // The till's session of the seat still runs a piece of work (a send that
    // has claimed the units) when the checkout's kitchen step comes: the step
    // waits for it, and what the work claimed is not printed a second time.
    void theKitchenStepWaitsForTheSeatsSession()
    {
        CheckoutController* c = openTableWithVoucher();
        c->clearVoucher();
        SeatSession* session = f->container->read(seatSessionsProvider)->open(QStringLiteral("wien"), QStringLiteral("wien-t1"),
                                                                              *f->container);
        session->start();
        WAIT_FOR(session->canEdit(), "the session's cart");
        QCOMPARE(session->currentCartId(), std::optional<QString>(c->state().cart->id));
        auto released = std::make_shared<bool>(false);
        QPointer<SeatSession> guarded(session);
        auto sending = startTask(session->runInSaveChain([guarded, released]() -> QCoro::Task<> {
            while (!*released)
                co_await QCoro::sleepFor(10ms);
            // As a send does: its units are claimed for kitchen and bar.
            if (!guarded)
                co_return;
            OrderLines claimed;
            for (const OrderScreenCartItem& line : guarded->cartItems())
                claimed.push_back(line.copyWith(std::nullopt, line.quantity));
            guarded->setCartItems(std::move(claimed));
        }));

        auto flow = startTask(c->processPayment(QStringLiteral("none")));
        WAIT_FOR(c->state().statusText == QStringLiteral("Küchenbon wird gedruckt..."), "the kitchen step");
        QTest::qWait(150);
        QCOMPARE(f->kitchen.connectionCount(), 0);   // behind the session's work
        *released = true;
        QVERIFY(f->runsEnded());
        WAIT_FOR(sending->done, "the session's work");
        QTest::qWait(50);
        QCOMPARE(f->kitchen.jobs().size(), size_t(0));
        QCOMPARE(f->bar.jobs().size(), size_t(0));
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        // With nothing left to print the catalogue is not fetched for routing.
        QVERIFY(f->backend.requestsTo(QStringLiteral("/api/pos/catalog")).empty());
        session->release();
    }

    // A card payment approved on the terminal whose booking fails after the
    // checkout closed: the window says so, and the next checkout of the seat
    // sends its invoice without a second sale.
    void anApprovedPaymentNotBookedAfterTheCheckoutClosedIsKept()
    {
        FakeZvtTerminal terminal;
        QVERIFY(terminal.listen());
        f->backend.route("GET", "/api/zvt/settings",
                         Response::json(Json{{"isActive", true}, {"host", "127.0.0.1"}, {"port", terminal.port()}}));
        Json card = method("/payment/karte", "Karte", false, false, true);
        card["terminalProvider"] = "zvt";
        f->methods = Json::array({method("/payment/bar", "Bar", true, true), card});
        int failures = 1;
        f->checkoutAnswer = [&](const Json& body) {
            if (failures-- > 0) {
                Response r = Response::error(500, "Datenbank nicht erreichbar");
                r.delayMs = 200;
                return r;
            }
            return f->bookAndAnswer(body, true);
        };
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 2, 4.5, 20, 2)}));
        CheckoutController* c = f->open("wien-t1");
        QObject::connect(f->runs().get(), &AppRuns::noticePosted, f->runs().get(),
                         [this](const Notice& n) { windowNotices.push_back(n); });
        c->selectPaymentMethod(c->state().paymentMethods[1]);
        auto flow = startTask(c->processPayment(QStringLiteral("print")));
        WAIT_FOR(f->checkoutBodies.size() == 1, "the checkout request after the approval");
        f->checkout.reset();
        QVERIFY(f->runsEnded());
        QCOMPARE(windowNotices.size(), size_t(1));
        const Notice& told = windowNotices[0];
        QCOMPARE(told.title, QStringLiteral("Kartenzahlung ohne Rechnung"));
        QVERIFY2(told.text.contains(QStringLiteral("9,00")) && told.text.contains(QStringLiteral("T1")) &&
                     told.text.contains(QStringLiteral("Datenbank nicht erreichbar")),
                 qPrintable(told.text));

        // The checkout of the seat opened again takes the payment over and
        // sends its invoice with the same transaction; the terminal is not
        // asked again.
        CheckoutController* again = f->open("wien-t1");
        QVERIFY(again->state().approvedCardPayment);
        QCOMPARE(again->state().approvedCardPayment->amount, Cents(900));
        f->runFlow(again->processPayment(QStringLiteral("print")));
        QCOMPARE(f->checkoutBodies.size(), size_t(2));
        QCOMPARE(f->checkoutBodies[1]["transactionCode"], f->checkoutBodies[0]["transactionCode"]);
        int sales = 0;
        for (const vpos::zvt::ZvtFrame& command : terminal.commands())
            sales += command.is(0x06, 0x01) ? 1 : 0;
        QCOMPARE(sales, 1);
        QVERIFY(!again->state().approvedCardPayment);
        QCOMPARE(f->navigations, QStringList{"/map/wien"});
    }
};

VPOS_TEST_MAIN(CheckoutRunTest)
#include "test_checkout_run.moc"
