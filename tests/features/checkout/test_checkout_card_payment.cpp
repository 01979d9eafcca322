// Card payments at checkout: a sale on a ZVT terminal (a real ZVT peer on a
// loopback socket, reached through the application's provider registry),
// its declines, aborts and time-outs, an approval whose checkout request
// fails, methods whose terminal does not run here, split payments with card
// parts, the terminal's tip and Tap to Pay (a fake integration in the
// registry), and SumUp.
#include "core/services/payment/payment_provider_registry.h"
#include "core/services/payment/sumup_service.h"
#include "core/providers/payment_provider.h"
#include "core/network/api_client.h"

#include "checkout_fixture.h"
#include "fake_terminal_provider.h"
#include "fake_zvt_terminal.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;
using vpos::zvt::ZvtFrame;

namespace {

Json cardMethod(const char* id, const char* name, const char* provider)
{
    Json m = method(id, name, false, false, true);
    // Adds the provider's id to an ordinary card method. This is the link to the terminal: the
    // tests below reach a terminal when a provider of that id is registered and are asked a
    // question when there is none.
    m["terminalProvider"] = provider;
    return m;
}

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The SumUp payment software as it is on a phone: present, approving.
class ApprovingSumUp final : public SumUpBridge {
public:
    bool isPresent() const override { return true; }
    QCoro::Task<> setUp() override { co_return; }
    QCoro::Task<LoginAnswer> login() override { co_return LoginAnswer{true, std::nullopt}; }
    QCoro::Task<> logout() override { co_return; }
    QCoro::Task<std::optional<bool>> isLoggedIn() override { co_return true; }
    QCoro::Task<CheckoutAnswer> checkout(QString, QString, double amount) override
    {
        // Keeps the amount as it was handed over, in euros, so a test can compare it with the
        // amount due.
        amounts << amount;
        co_return CheckoutAnswer{true, QStringLiteral("SU-77"), std::nullopt};
    }
    QList<double> amounts;
};

}  // namespace

// Each test opens a checkout through openWith(), runs processPayment() and then compares both
// sides: the commands the terminal received, and the request bodies, toasts and navigations the
// fixture recorded. Counting authorisations matters most, because a second one would charge the
// guest twice. Tests with ordinary outcomes use runFlow(); those that step in while a sale is
// running start the task themselves and move the clock by hand.
class CheckoutCardPaymentTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CheckoutFixture> f;
    std::unique_ptr<FakeZvtTerminal> terminal;
    // The questions the controller asked, in order; an empty list proves that a payment went
    // through without one.
    QList<CheckoutQuestion> questions;
    // What the cashier replies to each question. It starts as no, so a test that expects a booking
    // after a question has to set it.
    bool answer = false;

    // Puts the fake terminal's port into the back end's answer, so the terminal must be listening
    // already. Called again before the checkout opens, it replaces the earlier answer.
    void terminalSettings(bool active)
    {
        f->backend.route("GET", "/api/zvt/settings",
                         Response::json(Json{{"isActive", active}, {"host", "127.0.0.1"}, {"port", terminal->port()}}));
    }
    // T1 with two beers (9,00 €), the methods of the branch, the checkout
    // open with `methodId` chosen.
    CheckoutController* openWith(const char* methodId, bool split = false)
    {
        // Two beers at 4.50 make 9.00, or 900 cents, the sum that returns in the tests below. Both
        // are marked as printed, so no kitchen or bar order is left open.
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 2, 4.5, 20, 2)}));
        CheckoutController* c = f->open("wien-t1", split);
        // The reply is read when the question is asked and not when this is set, so a test may
        // still change it after opening.
        c->setAsk([this](CheckoutQuestion question) -> QCoro::Task<bool> {
            questions << question;
            co_return answer;
        });
        // An id that none of the loaded methods has leaves the selection as it was, so a mistyped
        // id shows up later as a wrong payment.
        for (const PaymentMethod& m : c->state().paymentMethods) {
            if (m.id == QLatin1String(methodId))
                c->selectPaymentMethod(m);
        }
        return c;
    }
    QList<ZvtFrame> authorisations() const
    {
        QList<ZvtFrame> sales;
        // Picks the commands of class 06 with instruction 01. Registration, 06 00, and abort, 06
        // B0, are left out, so the length of the list is the number of sales started.
        for (const ZvtFrame& command : terminal->commands()) {
            if (command.is(0x06, 0x01))
                sales << command;
        }
        return sales;
    }
    void useFakeTerminal(const std::shared_ptr<FakeTerminalProvider>& fake)
    {
        // Replaces the whole registry by one that holds just this fake, so the ZVT peer on the
        // socket is not used. It has to be called before openWith(), which builds the container
        // from the overrides.
        f->overrides.push_back(paymentProviderRegistryProvider.overrideWith([fake](state::Ref& ref) {
            return std::make_shared<PaymentProviderRegistry>(ref.read(apiClientProvider),
                                                             std::vector<std::shared_ptr<PaymentTerminalProvider>>{fake});
        }));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<CheckoutFixture>();
        terminal = std::make_unique<FakeZvtTerminal>();
        // Listening comes first because the settings below carry the port.
        QVERIFY(terminal->listen());
        terminalSettings(true);
        // The order matters, since some tests use positions: 1 is Karte and 2 is Viva. SumUp is
        // marked by a flag of its own and has neither a card flag nor a terminal provider.
        f->methods = Json::array({method("/payment/bar", "Bar", true, true), cardMethod("/payment/karte", "Karte", "zvt"),
                                  cardMethod("/payment/viva", "Viva", "viva"), cardMethod("/payment/xpay", "X-Pay", "x-pay"),
                                  Json{{"id", "/payment/sumup"}, {"name", "SumUp"}, {"isSumUp", true}}});
        questions.clear();
        answer = false;
    }
    void cleanup()
    {
        // The controller goes first, and the short wait lets the event loop deliver what closing
        // it set off. The fixture and the terminal follow while nothing uses them any more.
        f->checkout.reset();
        QTest::qWait(20);
        f.reset();
        terminal.reset();
    }

    // --- a sale on the terminal -----------------------------------------------

    void aTerminalPaymentIsBookedAndGoesToTheMapAtOnce_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QString>("location");
        QTest::newRow("print") << "print" << QStringList{"print /invoice/1001"} << "/map/wien";
        QTest::newRow("e-mail") << "email" << QStringList{"email /invoice/1001"} << "/map/wien";
        QTest::newRow("none") << "none" << QStringList{} << "/map/wien";
        // The code shows the total of the invoice, 26.30 in the fixture's fixed answer, and not
        // the 9.00 due at the terminal. No receipt is printed or sent.
        QTest::newRow("qr shows the receipt code")
            << "qr" << QStringList{} << "/checkout/qr?branchId=wien&invoice=RE-1001&hash=h4sh&amount=26.30";
    }
    void aTerminalPaymentIsBookedAndGoesToTheMapAtOnce()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, outputs);
        QFETCH(QString, location);
        CheckoutController* c = openWith("/payment/karte");
        f->runFlow(c->processPayment(choice));

        // The terminal must be registered, 06 00, before it takes a sale, so the order of the
        // first commands is checked here.
        QCOMPARE(terminal->commands().first().cls, quint8(0x06));   // registered first
        QCOMPARE(terminal->commands().first().instr, quint8(0x00));
        QCOMPARE(authorisations().size(), 1);
        // The data starts with the tag 04, the amount, and six bytes with two decimal digits each:
        // 00 00 00 00 09 00 reads as 900 cents.
        QCOMPARE(authorisations().first().data.left(7), hex("04000000000900"));  // 9,00 €
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        const Json& body = f->checkoutBodies.front();
        QCOMPARE(body["payment"], "/payment/karte");
        QVERIFY(!body.contains("transactionCode"));   // a ZVT completion carries none
        QVERIFY(!body.contains("tipAmount"));
        QVERIFY(!body.contains("paymentSplits"));
        QCOMPARE(f->navigations, QStringList{location});
        // The outputs are compared with a retry, so they may arrive a little after the navigation.
        QTRY_COMPARE(f->checkout->outputs, outputs);
        QVERIFY(f->logged("[Checkout] ZVT Terminal ok: tx=null invoice=RE-1001"));
        QVERIFY(f->logged("[Checkout] Local cart cleared: cart_wien_wien-t1"));   // the terminal flow's own lines
        // A terminal payment leaves no remembered method for the branch behind.
        QVERIFY(!f->platform.preferences().contains("last_payment_method_wien"));
        QVERIFY(questions.isEmpty());
    }

    // A sale that does not go through books nothing and keeps every choice.
    void aSaleThatDoesNotGoThroughBooksNothing_data()
    {
        QTest::addColumn<FakeZvtTerminal::Script>("script");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<CheckoutToastKind>("kind");
        // The terminal's result code, 05 here, has to appear in the text.
        QTest::newRow("declined") << FakeZvtTerminal::declinedSale(0x05)
                                  << "Zahlung vom Terminal abgelehnt (Ergebniscode 05)" << CheckoutToastKind::error;
        // An abort at the terminal counts as a warning, whereas a decline is an error.
        QTest::newRow("aborted") << FakeZvtTerminal::Script{FakeZvtTerminal::ack(), FakeZvtTerminal::abort()}
                                 << "Zahlung am Terminal abgebrochen" << CheckoutToastKind::warning;
        // The sale was acknowledged and the connection then lost, so whether money was taken is
        // unknown. The text therefore asks for a look at the terminal's receipt before another
        // try, unlike the next row, where the sale was not even acknowledged.
        QTest::newRow("terminal gone before the approval")
            << FakeZvtTerminal::Script{FakeZvtTerminal::ack(), FakeZvtTerminal::resetConnection()}
            << "Die Verbindung zum Terminal brach während der Zahlung ab. Die Zahlung wurde möglicherweise genehmigt. "
               "Bitte vor einem neuen Versuch den Terminalbeleg prüfen."
            << CheckoutToastKind::error;
        // An empty text stands for a message whose end is not fixed; the test then compares just
        // its beginning.
        QTest::newRow("terminal gone before it took the sale")
            << FakeZvtTerminal::Script{FakeZvtTerminal::resetConnection()} << "" << CheckoutToastKind::error;
    }
    void aSaleThatDoesNotGoThroughBooksNothing()
    {
        QFETCH(FakeZvtTerminal::Script, script);
        QFETCH(QString, toast);
        QFETCH(CheckoutToastKind, kind);
        // The script is set before the checkout opens, so it is in place when the sale arrives.
        terminal->onAuthorisation(script);
        CheckoutController* c = openWith("/payment/karte");
        f->runFlow(c->processPayment(QStringLiteral("print")));

        // Exactly one toast: a failed sale must not be reported twice, for example by the terminal
        // and again by the checkout.
        QCOMPARE(f->toasts.size(), size_t(1));
        if (!toast.isEmpty())
            QCOMPARE(f->toasts.front().text, toast);
        else
            QVERIFY2(f->toasts.front().text.startsWith(QLatin1String("ZVT Terminal Fehler: ")), qPrintable(f->toasts.front().text));
        QCOMPARE(f->toasts.front().kind, kind);
        QVERIFY(f->checkoutBodies.empty());
        QVERIFY(f->navigations.isEmpty());
        QVERIFY(!c->state().processing);
        // No approval may be kept, because the next tap would then book it instead of starting a
        // new sale.
        QVERIFY(!c->state().approvedCardPayment);
        QCOMPARE(c->state().selectedPaymentMethod->id, QStringLiteral("/payment/karte"));
    }

    // The terminal approves and then drops the connection before its
    // completion: the approval is booked as one.
    void anApprovalIsBookedWhenTheTerminalDropsAfterIt()
    {
        // The status information carries result code 0, which is the approval, 900 cents and
        // receipt number 42. The reset takes the place of the completion that would normally
        // follow.
        terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::statusInformation(0x00, 900, 42),
                                   FakeZvtTerminal::resetConnection()});
        CheckoutController* c = openWith("/payment/karte");
        f->runFlow(c->processPayment(QStringLiteral("none")));
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        QCOMPARE(f->checkoutBodies.front()["payment"], "/payment/karte");
        QCOMPARE(f->navigations, QStringList{"/map/wien"});
        QVERIFY(f->toasts.empty());
        // One sale at the terminal: the lost connection must not lead to a second try.
        QCOMPARE(authorisations().size(), 1);
    }

    void anInactiveTerminalIsNotConfigured()
    {
        // Replaces the active settings from init() before the checkout reads them.
        terminalSettings(false);
        CheckoutController* c = openWith("/payment/karte");
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QCOMPARE(f->toastTexts(), QStringList{"ZVT Terminal ist nicht konfiguriert. Bitte im Backoffice einrichten."});
        QCOMPARE(f->toasts.front().kind, CheckoutToastKind::warning);
        // The setting is checked before any connection is made, so the terminal sees nothing at
        // all.
        QCOMPARE(terminal->connectionCount(), 0);
        QVERIFY(f->checkoutBodies.empty());
        QVERIFY(!c->state().processing);
    }

    // The terminal keeps the sale past the till's time-out, is asked to
    // abort and approves it all the same: the cashier books that approval,
    // and no second sale runs.
    void aLateApprovalAfterATimeOutIsBookedWithoutANewSale()
    {
        // The terminal acknowledges the sale, reports a status in between and then falls silent,
        // which lets the till's time-out run.
        terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::intermediateStatus()});
        // The reply to the abort command: it is acknowledged, and 100 ms later the approval
        // arrives after all. The pause lets the flow end before that.
        terminal->onCommand(0x06, 0xB0, {FakeZvtTerminal::ack(), FakeZvtTerminal::pause(100),
                                         FakeZvtTerminal::statusInformation(0x00, 900, 42), FakeZvtTerminal::completion()});
        CheckoutController* c = openWith("/payment/karte");
        auto flow = startTask(c->processPayment(QStringLiteral("print")));
        // The two finished scripts are those of registration and sale. The clock may move just
        // after them; moved earlier, it would hit the connection or the registration and not the
        // wait for the card.
        QTRY_COMPARE(terminal->scriptsFinished(), 2);
        f->platform.clock().advance(90s);
        WAIT_FOR(flow->done, "the sale to give up");
        QCOMPARE(f->toastTexts().value(0), QStringLiteral("Keine Antwort vom ZVT Terminal erhalten"));
        QVERIFY(f->checkoutBodies.empty());

        // The flow has already ended, so the approval reaches the controller's state by a separate
        // way and has to be waited for.
        WAIT_FOR(c->state().approvedCardPayment, "the late approval");
        const ApprovedCardPayment approved = *c->state().approvedCardPayment;
        QVERIFY(approved.late);
        QCOMPARE(approved.amount, Cents(900));
        // The receipt number 42 is shown with four digits, filled up with zeros.
        QCOMPARE(approved.receiptNumber, QStringLiteral("0042"));
        QCOMPARE(approved.paymentMethodId, QStringLiteral("/payment/karte"));
        QVERIFY2(f->toastTexts().value(1).contains(QStringLiteral("nachträglich am Terminal genehmigt (Beleg 0042)")), qPrintable(f->toastTexts().join('|')));
        QVERIFY(f->checkoutBodies.empty());   // nothing is booked without the cashier

        // The same tap that would normally start a sale now books the approval that is held. The
        // count of authorisations below stays at one.
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        QCOMPARE(f->checkoutBodies.front()["payment"], "/payment/karte");
        QCOMPARE(authorisations().size(), 1);
        QCOMPARE(f->navigations, QStringList{"/map/wien"});
    }

    // The cashier took the money in cash after the terminal gave up; the
    // terminal's late approval arrives while that booking runs: the guest
    // has paid twice, and the cashier is told so, not asked to send an
    // invoice for the card.
    void aLateApprovalDuringACashBookingSaysPaidTwice()
    {
        terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::intermediateStatus()});
        // The pause is 300 ms here, longer than in the test before, to leave time to choose cash
        // and start that booking before the approval arrives.
        terminal->onCommand(0x06, 0xB0, {FakeZvtTerminal::ack(), FakeZvtTerminal::pause(300),
                                         FakeZvtTerminal::statusInformation(0x00, 900, 42), FakeZvtTerminal::completion()});
        CheckoutController* c = openWith("/payment/karte");
        auto sale = startTask(c->processPayment(QStringLiteral("print")));
        QTRY_COMPARE(terminal->scriptsFinished(), 2);
        f->platform.clock().advance(90s);
        WAIT_FOR(sale->done, "the sale to give up");

        for (const PaymentMethod& m : c->state().paymentMethods) {
            if (m.id == QLatin1String("/payment/bar"))
                c->selectPaymentMethod(m);
        }
        // The answer is held back for 1500 ms, well beyond the pause of 300 ms, so the cash
        // booking is still open when the approval comes in.
        f->checkoutAnswer = [this](const Json& body) {
            Response r = f->bookAndAnswer(body, true);
            r.delayMs = 1500;
            return r;
        };
        auto cash = startTask(c->processPayment(QStringLiteral("print")));
        WAIT_FOR(f->toastTexts().join('|').contains(QStringLiteral("nachträglich genehmigt")), "the late approval");
        // Guards the test's own timing: if the booking were over already, the rest would check a
        // different case.
        QVERIFY(c->state().processing);   // the cash booking still runs
        const QString told = f->toastTexts().last();
        QVERIFY2(told.contains(QStringLiteral("Die Rechnung ist bereits bezahlt - bitte die Zahlung am Terminal stornieren.")),
                 qPrintable(told));
        // An offer to send the invoice would book the same order again, this time for the card.
        QVERIFY2(!told.contains(QStringLiteral("Rechnung senden")), qPrintable(told));
        QCOMPARE(f->toasts.back().kind, CheckoutToastKind::error);
        // The approval is not kept for booking, since the invoice is being paid in cash. This is
        // checked again once the booking has ended.
        QVERIFY(!c->state().approvedCardPayment);
        WAIT_FOR(f->checkoutBodies.size() == 1, "the cash booking");
        QCOMPARE(f->checkoutBodies.front()["payment"], "/payment/bar");
        WAIT_FOR(c->state().checkoutSuccess, "the cash booking to end");
        QVERIFY(!c->state().approvedCardPayment);
        QCOMPARE(authorisations().size(), 1);
    }

    // Approved, then the checkout request fails: the approval is kept and
    // sent again once; the terminal is not asked a second time.
    void anApprovalOutlivesAFailedCheckoutAndIsSentOnce()
    {
        // Counts down on each request: the first finds 1 and gets the error, the second finds 0
        // and is booked.
        int failures = 1;
        f->checkoutAnswer = [&](const Json& body) {
            if (failures-- > 0)
                return Response::error(500, "Datenbank nicht erreichbar");
            return f->bookAndAnswer(body, true);
        };
        CheckoutController* c = openWith("/payment/karte");
        f->runFlow(c->processPayment(QStringLiteral("email")));
        QVERIFY2(f->toastTexts().value(0).startsWith(QStringLiteral("Fehler beim Abschließen: ")), qPrintable(f->toastTexts().join('|')));
        QVERIFY(c->state().approvedCardPayment);
        QVERIFY(!c->state().approvedCardPayment->late);
        QCOMPARE(c->state().approvedCardPayment->amount, Cents(900));
        QVERIFY(!c->state().processing);
        QVERIFY(f->navigations.isEmpty());

        // a voucher that changes the amount due would book the wrong sum
        f->checkout->mutableState().voucherAmount = 100;
        // The voucher of 100 cents lowers the amount due from 900 to 800, which no longer matches
        // the 900 the terminal took. The resend is refused before any request, so the count stays
        // at one.
        f->runFlow(c->resendApprovedCardPayment());
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        QVERIFY(f->toastTexts().last().startsWith(QStringLiteral("Der offene Betrag (€8,00) weicht")));
        f->checkout->mutableState().voucherAmount = 0;

        f->runFlow(c->resendApprovedCardPayment());
        QCOMPARE(f->checkoutBodies.size(), size_t(2));
        // The second body must equal the first in full, so the server sees the same checkout again
        // and not a new one.
        QCOMPARE(f->checkoutBodies[1], f->checkoutBodies[0]);
        QCOMPARE(authorisations().size(), 1);
        QVERIFY(!c->state().approvedCardPayment);
        QCOMPARE(f->navigations, QStringList{"/map/wien"});
        QTRY_COMPARE(f->checkout->outputs, QStringList{"email /invoice/1001"});   // the first choice
    }

    void aDiscardedApprovalLetsTheNextTapStartANewSale()
    {
        // This answer fails every time, so the approval stays open until the cashier discards it.
        f->checkoutAnswer = [](const Json&) { return Response::error(500, "kaputt"); };
        CheckoutController* c = openWith("/payment/karte");
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QVERIFY(c->state().approvedCardPayment);
        c->discardApprovedCardPayment();
        QVERIFY(!c->state().approvedCardPayment);
        // The log line is the trace of money taken without an invoice. The dashes stand for a
        // transaction code and a receipt number that this sale did not supply.
        QVERIFY(f->logged("[Checkout] ⚠️ Approved ZVT Terminal payment of 9.00 EUR discarded by the cashier without an "
                          "invoice (transaction -, receipt -)"));
        f->runFlow(c->processPayment(QStringLiteral("print")));
        // Once discarded, the approval no longer stands in the way, and the next tap asks the
        // terminal again.
        QCOMPARE(authorisations().size(), 2);
    }

    // Money taken without an invoice never leaves with the screen unnoticed:
    // the way back waits until the approval is sent or discarded, and a
    // checkout closed otherwise reports it as an approval nobody booked.
    void anApprovalWithoutInvoiceHoldsTheWayBack_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("kept") << false;
        QTest::newRow("discarded") << true;
    }
    void anApprovalWithoutInvoiceHoldsTheWayBack()
    {
        QFETCH(bool, discard);
        f->checkoutAnswer = [](const Json&) { return Response::error(500, "kaputt"); };
        CheckoutController* c = openWith("/payment/karte");
        QList<LateTerminalApproval> unbooked;
        // The registry is read from the container, which exists once openWith() has run.
        // Connecting before the payment makes sure that no report is missed.
        connect(f->container->read(paymentProviderRegistryProvider).get(), &PaymentProviderRegistry::lateApproval, this,
                [&unbooked](const LateTerminalApproval& approval) { unbooked << approval; });
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QVERIFY(c->state().approvedCardPayment);
        // Removes the toast about the failed checkout, so that the one counted below comes from
        // the way back.
        f->toasts.clear();

        c->handleBack();
        QVERIFY(f->navigations.isEmpty());
        QCOMPARE(f->toasts.size(), size_t(1));
        QCOMPARE(f->toasts.front().kind, CheckoutToastKind::warning);
        QVERIFY2(f->toasts.front().text.startsWith(QStringLiteral("Die Kartenzahlung über €9,00 ist genehmigt, aber noch "
                                                                  "nicht gebucht.")),
                 qPrintable(f->toasts.front().text));
        if (discard) {
            c->discardApprovedCardPayment();
            c->handleBack();
            QCOMPARE(f->navigations.size(), 1);
            // Just the beginning is compared; the value after refresh is left open.
            QVERIFY(f->navigations.front().startsWith(QLatin1String("/order/wien/wien-t1?refresh=")));
        }
        // Closing the checkout is what sends the report. The container and its registry are still
        // alive at this point, so the signal can be received.
        f->checkout.reset();
        if (discard) {
            // The cashier has decided about a discarded approval, so closing must not report it
            // again.
            QVERIFY(unbooked.isEmpty());
            return;
        }
        QCOMPARE(unbooked.size(), 1);
        QCOMPARE(unbooked.front().providerId, QStringLiteral("zvt"));
        // The report gives euros, 9.0, while the approval in the controller's state is kept in
        // cents, 900.
        QCOMPARE(unbooked.front().amount, 9.0);
        QCOMPARE(unbooked.front().title, QStringLiteral("Bestellung T1"));
        QVERIFY(unbooked.front().orderId.startsWith(QLatin1String("order-")));
        QVERIFY(f->logged("[Checkout] ⚠️ Checkout closed with the approved ZVT Terminal payment of 9.00 EUR not booked "
                          "(transaction -)"));
    }

    // --- card methods whose terminal does not run here ---------------------------

    void cardMethodsWithoutATerminalAskFirst_data()
    {
        QTest::addColumn<QString>("methodId");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("reason");
        // Viva is known to the application but not available here, so the text names it. For an id
        // that is not known, as in the last row, the text speaks of a missing terminal in general.
        QTest::newRow("viva, booked") << "/payment/viva" << true << "Viva ist an dieser Kasse nicht verfügbar (Zahlungsart „Viva“, €9,00).";
        QTest::newRow("viva, not booked") << "/payment/viva" << false << "Viva ist an dieser Kasse nicht verfügbar (Zahlungsart „Viva“, €9,00).";
        QTest::newRow("unknown provider") << "/payment/xpay" << true
                                          << "Für die Zahlungsart „X-Pay“ (€9,00) ist an dieser Kasse kein Kartenterminal eingerichtet.";
    }
    void cardMethodsWithoutATerminalAskFirst()
    {
        QFETCH(QString, methodId);
        QFETCH(bool, confirm);
        QFETCH(QString, reason);
        answer = confirm;
        // The temporary byte array lives until the end of this statement. That is enough, because
        // openWith() uses the pointer just during the call.
        CheckoutController* c = openWith(methodId.toLatin1().constData());
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions.front().title, QStringLiteral("Ohne Kartenterminal buchen?"));
        QVERIFY2(questions.front().message.startsWith(reason), qPrintable(questions.front().message));
        // The ZVT peer is running and active, but a method of another provider must not fall back
        // to it.
        QCOMPARE(terminal->connectionCount(), 0);
        if (confirm) {
            QCOMPARE(f->checkoutBodies.size(), size_t(1));
            QCOMPARE(f->checkoutBodies.front()["payment"], methodId.toStdString());
            QVERIFY(!f->checkoutBodies.front().contains("transactionCode"));
            QVERIFY(c->state().checkoutSuccess);
        } else {
            // After a no the screen is free again and nothing has been sent or left, so another
            // method can be chosen.
            QVERIFY(f->checkoutBodies.empty());
            QVERIFY(!c->state().processing);
            QVERIFY(f->navigations.isEmpty());
        }
    }

    // Split payments are booked by hand: a card part is named to the cashier
    // before, and never reaches the terminal.
    void aSplitPaymentWithACardPartIsConfirmedAndBookedByHand()
    {
        answer = true;
        CheckoutController* c = openWith("/payment/bar");
        c->setSplitPayment(true);
        // The parts are given in cents and have to add up to the amount due: 400 + 500 = 900. The
        // first entry is there once splitting is switched on; the second must be added before it
        // can be set.
        c->setSplitEntryAmount(0, 400);
        c->addSplitEntry();
        c->setSplitEntryMethod(1, c->state().paymentMethods[1]);
        c->setSplitEntryAmount(1, 500);
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QCOMPARE(questions.size(), 1);
        // Just the card part, €5,00, is named. The €4,00 in cash need no terminal.
        QVERIFY2(questions.front().message.startsWith(
                     QStringLiteral("Split-Zahlungen laufen nicht über das Kartenterminal: Karte €5,00.")),
                 qPrintable(questions.front().message));
        QCOMPARE(terminal->connectionCount(), 0);
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        // The method chosen at the start stays the main payment, and the two parts go along in
        // their own list.
        QCOMPARE(f->checkoutBodies.front()["payment"], "/payment/bar");
        QCOMPARE(f->checkoutBodies.front()["paymentSplits"].size(), size_t(2));
    }

    // --- what a terminal reports --------------------------------------------------

    void theTerminalsTipAndTransactionGoWithTheCheckoutEvenForASplitPart()
    {
        auto fake = std::make_shared<FakeTerminalProvider>(QStringLiteral("zvt"), QStringLiteral("ZVT Terminal"));
        // The result the fake gives for the sale: a transaction code and a tip of 1.50, neither of
        // which the ZVT peer of the earlier tests reports.
        fake->results << PaymentTerminalResult::success(QStringLiteral("TX-9"), 1.5);
        useFakeTerminal(fake);
        // Stored under branch and seat before opening, since the split checkout reads it while
        // loading. It holds one of the two beers, so the sale is over 4.50 and not 9.00.
        f->platform.preferences().setString("split_cart_wien_wien-t1",
                                            R"({"cartId":"/cart/9","items":[{"productId":"/product/bier","name":"Bier",
                                                "price":4.5,"quantity":1,"printedQuantity":1,"tax":20}]})");
        CheckoutController* c = openWith("/payment/karte", true);
        f->runFlow(c->processPayment(QStringLiteral("none")));
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        QCOMPARE(f->checkoutBodies.front()["transactionCode"], "TX-9");
        QCOMPARE(f->checkoutBodies.front()["tipAmount"], 1.5);
        QCOMPARE(f->navigations, QStringList{"/map/wien"});   // not back to the table

        // The request shows what was handed to the terminal: the price of the one split item,
        // without the tip, which is added at the terminal and comes back in its result.
        const PaymentRequest& request = fake->requests.front();
        QCOMPARE(request.amount, 4.5);
        QCOMPARE(request.currency, QStringLiteral("EUR"));
        QCOMPARE(request.title, QStringLiteral("Bestellung T1"));
        QVERIFY(request.orderId.startsWith(QLatin1String("order-")));
        QCOMPARE(request.items.size(), size_t(1));
        QVERIFY(!request.preferTapToPay);
    }

    void progressOfTheSaleShowsAsStatus()
    {
        auto fake = std::make_shared<FakeTerminalProvider>(QStringLiteral("viva-tap-to-pay"), QStringLiteral("Viva Tap to Pay"));
        // With hold set, the fake keeps the sale open until release(), so the states in between
        // can be examined.
        fake->hold = true;
        useFakeTerminal(fake);
        // Position 2 is Viva. The change comes before openWith(), because the payments route reads
        // the list when the checkout asks for it.
        f->methods[2]["terminalProvider"] = "viva-tap-to-pay";
        CheckoutController* c = openWith("/payment/viva");
        auto flow = startTask(c->processPayment(QStringLiteral("none")));
        WAIT_FOR(!fake->requests.isEmpty(), "the sale");
        // The tap-to-pay provider asks for the phone's own reader; the ZVT sale in the test before
        // leaves this off.
        QVERIFY(fake->requests.front().preferTapToPay);
        QCOMPARE(c->state().statusText, QStringLiteral("Viva Tap to Pay Zahlung wird gestartet..."));
        fake->reportProgress(QStringLiteral("Bitte Karte vorlegen"));
        // The provider's name is put in front of each progress text.
        QCOMPARE(c->state().statusText, QStringLiteral("Viva Tap to Pay: Bitte Karte vorlegen"));
        fake->release();
        WAIT_FOR(flow->done, "the flow");
        // The same method asks a question when no provider for it is registered; with one present
        // the sale starts at once.
        QVERIFY(questions.isEmpty());
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
    }

    // The checkout closes while the terminal still takes the money: the
    // approval goes out as one nobody booked.
    void anApprovalAfterTheCheckoutClosedIsReportedUnbooked()
    {
        auto fake = std::make_shared<FakeTerminalProvider>(QStringLiteral("zvt"), QStringLiteral("ZVT Terminal"));
        fake->hold = true;
        useFakeTerminal(fake);
        CheckoutController* c = openWith("/payment/karte");
        QList<LateTerminalApproval> unbooked;
        connect(f->container->read(paymentProviderRegistryProvider).get(), &PaymentProviderRegistry::lateApproval, this,
                [&unbooked](const LateTerminalApproval& approval) { unbooked << approval; });
        auto flow = startTask(c->processPayment(QStringLiteral("print")));
        WAIT_FOR(!fake->requests.isEmpty(), "the sale");
        // Destroys the controller in the middle of the sale. From here on the pointer `c` is
        // invalid, while the started flow goes on and must end without it.
        f->checkout.reset();
        fake->release();
        WAIT_FOR(flow->done, "the flow");
        QCOMPARE(unbooked.size(), 1);
        QCOMPARE(unbooked.front().amount, 9.0);
        // The order id is the one sent with the sale, so the report can be matched to the
        // terminal's transaction.
        QCOMPARE(unbooked.front().orderId, fake->requests.front().orderId);
        QCOMPARE(unbooked.front().title, QStringLiteral("Bestellung T1"));
        QVERIFY(f->checkoutBodies.empty());
    }

    // --- SumUp ------------------------------------------------------------------------

    void sumUpIsUnavailableOnTheDesktop()
    {
        // SumUp is switched on in the back end, which shows that the refusal comes from the device
        // and not from the settings.
        f->backend.route("GET", "/api/sumup/settings", Response::json(Json{{"isActive", true}}));
        CheckoutController* c = openWith("/payment/sumup");
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QCOMPARE(f->toastTexts(), QStringList{SumUpService::notOnThisDeviceMessage()});
        QCOMPARE(f->toasts.front().kind, CheckoutToastKind::warning);
        QVERIFY(f->checkoutBodies.empty());
        QVERIFY(!c->state().processing);
    }

    void aSumUpPaymentSendsItsTransaction_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("location");
        QTest::newRow("print") << "print" << "/map/wien";
        // an answer without total, subtotal, tax and items: the amount due
        QTest::newRow("qr") << "qr" << "/checkout/qr?branchId=wien&invoice=RE-7&hash=&amount=9.00";
    }
    void aSumUpPaymentSendsItsTransaction()
    {
        QFETCH(QString, choice);
        QFETCH(QString, location);
        f->backend.route("GET", "/api/sumup/settings", Response::json(Json{{"isActive", true}}));
        auto bridge = std::make_shared<ApprovingSumUp>();
        // Puts the approving bridge behind the real service, so the service's own steps before the
        // payment still run.
        f->overrides.push_back(sumupServiceProvider.overrideWith([bridge](state::Ref& ref) {
            return std::make_shared<SumUpService>(ref.read(apiClientProvider), bridge);
        }));
        // A short answer with an id and a number. It has no receipt hash either, which leaves the
        // hash empty in the QR location.
        f->checkoutAnswer = [](const Json&) { return Response::json(Json{{"id", "/invoice/7"}, {"invoiceNumber", "RE-7"}}); };
        CheckoutController* c = openWith("/payment/sumup");
        f->runFlow(c->processPayment(choice));
        QCOMPARE(bridge->amounts, QList<double>{9.0});
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        QCOMPARE(f->checkoutBodies.front()["transactionCode"], "SU-77");
        // The bridge reports no tip, so the field is left out and not sent as zero.
        QVERIFY(!f->checkoutBodies.front().contains("tipAmount"));
        QCOMPARE(f->navigations, QStringList{location});
        // This flow writes its lines with the prefix [CheckoutScreen], whereas the terminal flow
        // uses [Checkout]. Both clear the same local cart.
        QVERIFY(f->logged("[CheckoutScreen] 💳 SumUp Transaction: SU-77"));
        QVERIFY(f->logged("[CheckoutScreen] Local cart cleared: cart_wien_wien-t1"));
    }
};

VPOS_TEST_MAIN(CheckoutCardPaymentTest)
#include "test_checkout_card_payment.moc"
