// The checkout against a real fake back end, fake printers on loopback
// sockets and the fake clock: loading (waiting for the order screen's save,
// retrying failures, the split hand-over), the voucher, the payment by hand
// and the special booking with their requests and ways out, and what follows
// an invoice (redemption, drawer pulse, kitchen tickets).
#include "core/error/exceptions.h"
#include "features/checkout/services/receipt_links.h"

#include "checkout_fixture.h"
#include "escpos_decoder.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

// Drives one checkout controller per test through its public calls and checks three things: the
// state it shows, the requests the fake back end received, and the jobs that reached the fake
// printers. A test first sets up carts, settings, stored preferences and answers on the shared
// fixture, because opening the checkout loads from them. It then starts a payment or voucher task
// and lets it run to its end, or moves the fake clock by hand where a wait is under test. The
// fixture records request bodies, toasts and navigations, and the closing checks read these.
// Requests and printer jobs run in real time while retry and redirect waits run on the fake clock,
// so the tests wait for a request or a log line before they move that clock.
Q_DECLARE_METATYPE(std::exception_ptr)

class CheckoutControllerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CheckoutFixture> f;

    // Counts requests by path alone, so a PUT that saves the cart would count as well. The number
    // stands for reads only in tests that load a cart and save nothing.
    int cartReads() const { return int(f->backend.requestsTo("/api/pos/cart").size()); }
    // Moves the fake clock once the wait announced by `line` has started.
    void advanceAfter(const QString& line, std::chrono::milliseconds by, int times = 1)
    {
        // The log line has to come first: a clock moved before the wait has started would not
        // shorten that wait, and the test would hang on it. On a failure QVERIFY2 leaves only this
        // helper, so the clock stays put and the calling test carries on to its next check.
        QVERIFY2(f->waitForLog(QStringLiteral("[CheckoutScreen] ") + line, times), qPrintable(QStringLiteral("waited for ") + line));
        f->platform.clock().advance(by);
    }
    static QString activeWait(int ms, int attempt)
    {
        // Must match the controller's log text to the letter, since the log is searched for it.
        // For example activeWait(300, 2) ends in "retrying in 300ms (attempt 2/4)...".
        return QStringLiteral("Cart status=active — waiting for latest save, retrying in %1ms (attempt %2/4)...").arg(ms).arg(attempt);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so no cart,
    // preference or recorded request carries over from one row to the next.
    void init() { f = std::make_unique<CheckoutFixture>(); }
    void cleanup()
    {
        // The order matters. The controller goes first, then the event loop runs for 20 ms so that
        // work still queued can finish while the clock and the back end exist, and only then does
        // the fixture go.
        f->checkout.reset();
        QTest::qWait(20);
        f.reset();
    }

    // --- loading --------------------------------------------------------------

    // The order screen's "checkout" save may still be on its way: an
    // "active" cart is read again after 150, 300 and 450 ms, then shown.
    void anActiveCartIsWaitedForThreeTimes()
    {
        // The line reads product, name, quantity, price, tax rate and units already printed.
        // Status "active" is what makes the controller wait; carts added without a status are
        // shown at once.
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 2, 4.5, 20, 2)}), "active");
        // Opened this way the call returns while the cart is still loading, which leaves the clock
        // to the test. The tests that open with the seat alone use the loaded state right after
        // the call.
        CheckoutController* c = f->open("wien-t1", false, false);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const int wait = 150 * attempt;
            // Stops one millisecond short of the wait. In round 2 the clock moves 299 ms and the
            // count must still be 2; the last millisecond then brings read 3.
            advanceAfter(activeWait(wait, attempt), std::chrono::milliseconds(wait - 1));
            // Real time for a read sent too early to reach the back end; without this pause the
            // count below would pass even if the wait were too short.
            QTest::qWait(30);
            QCOMPARE(cartReads(), attempt);  // not a moment early
            f->platform.clock().advance(1ms);
            WAIT_FOR(cartReads() == attempt + 1, "the next read");
        }
        WAIT_FOR(!c->state().cartLoading, "the cart");
        // One first read and three repeats make four. After the fourth the cart is taken as it is,
        // still "active" and without an error, so a save that does not arrive cannot lock the
        // cashier out.
        QCOMPARE(cartReads(), 4);
        QCOMPARE(c->state().cart->status, QStringLiteral("active"));
        QVERIFY(!c->state().errorText);
        // The last wait announced is number 3 of 4, as no wait follows the fourth read.
        QVERIFY(f->logged("[CheckoutScreen] Cart status=active — waiting for latest save, retrying in 450ms (attempt 3/4)..."));
    }

    void aCartInCheckoutIsShownAtOnce()
    {
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 2, 4.5, 20, 2)}));
        CheckoutController* c = f->open("wien-t1");
        // A single read shows that a cart in the default status goes through none of the waits
        // tested above.
        QCOMPARE(cartReads(), 1);
        QCOMPARE(c->state().cart->items.size(), size_t(1));
        QCOMPARE(c->state().seat->name, QStringLiteral("T1"));
        // Two beers at 4.50 make 9.00, held as 900 whole cents.
        QCOMPARE(c->amountDue(), Cents(900));
    }

    void noCartAfterTheWaitsIsAnError()
    {
        // No cart is stored for the seat, so each read finds none. The waits are the same as for
        // an active cart, 150, 300 and 450 ms, but announced by a different log line.
        CheckoutController* c = f->open("wien-t1", false, false);
        for (int attempt = 1; attempt <= 3; ++attempt)
            advanceAfter(QStringLiteral("Cart null — waiting for latest save, retrying in %1ms (attempt %2/4)...")
                             .arg(150 * attempt)
                             .arg(attempt),
                         std::chrono::milliseconds(150 * attempt));
        WAIT_FOR(!c->state().cartLoading, "the end of the load");
        // The waits end after the fourth read here too. Having found no cart is final and becomes
        // an error text, unlike a failed request, which is retried without such a limit.
        QCOMPARE(cartReads(), 4);
        QCOMPARE(c->state().errorText, QStringLiteral("Kein Warenkorb gefunden"));
    }

    // Failed reads go on for as long as the screen is open: 500 ms, 1 s, ...
    // and stop when it closes.
    void failedReadsAreRetriedUntilTheScreenCloses()
    {
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        // Shared because the handler below changes the count through its captured pointer; a plain
        // captured int would be read-only inside the lambda.
        auto failures = std::make_shared<int>(2);
        backend::CartStore* store = &f->backend.carts();
        f->backend.route("GET", "/api/pos/cart", [failures, store](const Request& r) {
            // The count falls with each request: 2 and 1 answer with an error, 0 and everything
            // below it go through to the real cart store. So the third read is the first to
            // succeed.
            if ((*failures)-- > 0)
                return Response::error(500, "kaputt");
            return store->getCart(r);
        });
        // Far more failures than this test has payment reads, so the methods are still being
        // retried when the screen closes.
        f->paymentFailures = 100;
        CheckoutController* c = f->open("wien-t1", false, false);
        // The payment methods' waits run on the same clock: the clock moves
        // only once both loads wait, so that they keep in step.
        const auto bothWait = [&](int ms) {
            // Both loads announce the same wait in different words, and both lines must be there
            // before the clock moves. If only one load were waiting, the other would start its
            // wait later and the two would drift apart.
            const QString wait = QString::number(ms) + QStringLiteral("ms...");
            QVERIFY(f->waitForLog(QStringLiteral("[CheckoutScreen] Retrying cart load in ") + wait));
            QVERIFY(f->waitForLog(QStringLiteral("[CheckoutScreen] Retrying in ") + wait));
        };
        bothWait(500);
        f->platform.clock().advance(500ms);
        bothWait(1000);
        // The clock stands at 1499 ms here. The first retry ran at 500 ms and the second is due
        // 1000 ms after it, so the count must still be 2.
        f->platform.clock().advance(999ms);
        QTest::qWait(30);
        QCOMPARE(cartReads(), 2);
        f->platform.clock().advance(1ms);
        WAIT_FOR(!c->state().cartLoading, "the cart after two failures");
        QCOMPARE(cartReads(), 3);
        // The two loads are independent: the cart is shown although the payment methods have not
        // arrived.
        QVERIFY(c->state().paymentMethodsLoading);  // still failing, still retried

        // The methods' third read has failed: they wait for their next try
        // (their requests have no time-out on the clock; only the wait is on it).
        QVERIFY(f->waitForLog(QStringLiteral("[CheckoutScreen] Retrying in 1500ms...")));
        const auto paymentReads = [&] { return f->backend.requestsTo("/api/pos/payments").size(); };
        QCOMPARE(paymentReads(), size_t(3));
        // Proves that a wait is pending before the screen closes. Without this check, finding no
        // timers afterwards would show nothing.
        QVERIFY(f->platform.clock().activeTimerCount() > 0);
        f->checkout.reset();  // the screen closes while the methods wait for their next try
        // The wait ends with the screen: nothing stays suspended.
        WAIT_FOR(f->platform.clock().activeTimerCount() == 0, "the wait to end with the controller");
        // The count is taken after the controller is gone. The clock then moves 10 s, well past
        // the 1500 ms the methods were waiting for, so a retry that had survived would raise it.
        const size_t before = paymentReads();
        f->platform.clock().advance(10s);
        QTest::qWait(50);
        QCOMPARE(paymentReads(), before);
    }

    void theSplitHandOverIsReadOnce()
    {
        // The order screen's hand-over lies in the preferences under a key made of branch and
        // seat: "split_cart_", then "wien", then "wien-t1". It names the cart it was taken from
        // and the items to be paid.
        f->platform.preferences().setString("split_cart_wien_wien-t1",
                                            R"({"cartId":"/cart/9","items":[{"productId":"/product/schnitzel","name":"Schnitzel",
                                                "price":14.9,"quantity":1,"printedQuantity":0,"tax":10,"selectedSides":[],"notes":null}]})");
        CheckoutController* c = f->open("wien-t1", true);
        // A split gets a cart of its own with an id built from the seat, while the id of the
        // table's cart is kept apart in sourceCartId. The booking needs the latter, because the
        // server knows only that one.
        QCOMPARE(c->state().cart->id, QStringLiteral("split_wien-t1"));
        QCOMPARE(c->state().sourceCartId, QStringLiteral("/cart/9"));
        QCOMPARE(c->state().splitItems->size(), size_t(1));
        // The split is loaded from the preferences alone, without a request for the table's cart.
        QCOMPARE(cartReads(), 0);
        // Reading removes the entry, so the same part cannot be opened and paid a second time.
        // Opening the seat again therefore ends in an error instead of an old split.
        QVERIFY(!f->platform.preferences().contains("split_cart_wien_wien-t1"));

        CheckoutController* again = f->open("wien-t1", true);
        QCOMPARE(again->state().errorText, QStringLiteral("Keine Split-Daten gefunden"));
    }

    void anUnreadableHandOverStaysStored()
    {
        // Valid JSON of the wrong shape: a bare list where an object with "cartId" and "items" is
        // expected.
        f->platform.preferences().setString("split_cart_wien_wien-t1", R"([{"productId":"p","price":1,"quantity":1}])");
        CheckoutController* c = f->open("wien-t1", true);
        QCOMPARE(c->state().errorText,
                 QStringLiteral("Fehler beim Laden der Split-Daten: Die gespeicherte Aufteilung ist nicht lesbar."));
        QVERIFY(!c->state().cart);
        // The entry is removed only once it could be read. Removing it first would lose the
        // cashier's selection along with the error.
        QVERIFY(f->platform.preferences().contains("split_cart_wien_wien-t1"));
    }

    // What the checkout says of a failed request: the back end's own text, the
    // status it refused with, or the mapping's German line, never the till's
    // own English.
    void failureTexts_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        // The messages hold umlauts, so they are converted explicitly as UTF-8 before they are
        // wrapped.
        const auto service = [](const char* message) { return std::make_exception_ptr(ServiceException(QString::fromUtf8(message))); };
        // The service's message carries the status and the raw answer. Only the value of "error"
        // inside that answer is shown, not the English words in front of it.
        QTest::newRow("back end's text") << service(R"(Failed to process checkout: 400 - {"error":"Tisch ist gesperrt"})")
                                         << "Tisch ist gesperrt";
        // Nothing follows the status, so there is no text to pass on and the number itself goes
        // into a German sentence.
        QTest::newRow("status only") << service("Failed to process checkout: 503 - ")
                                     << "Der Server hat die Anfrage abgelehnt (Code 503).";
        QTest::newRow("no status") << service("Failed to submit special booking")
                                   << "Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut.";
        // A message that is German already and has no status is passed on unchanged, while the
        // English one in the row above is replaced by the general text.
        QTest::newRow("German of its own") << service("Die gewählten Artikel sind nicht mehr am Tisch.")
                                           << "Die gewählten Artikel sind nicht mehr am Tisch.";
        QTest::newRow("time-out") << std::make_exception_ptr(TimeoutException(QStringLiteral("Keine Antwort vom Server nach 30 s.")))
                                  << "Keine Antwort vom Server nach 30 s.";
        // Which type and field could not be read stays out of the text: "Invoice" and "id" mean
        // nothing to a cashier.
        QTest::newRow("unreadable answer")
            << std::make_exception_ptr(json::FormatError(QStringLiteral("Invoice"), QStringLiteral("id"), QStringLiteral("fehlt")))
            << "Die Antwort des Servers konnte nicht gelesen werden.";
    }
    void failureTexts()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(checkoutErrorText(error), text);
    }

    void theLastUsedMethodIsPreselected_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<QString>("selected");
        QTest::newRow("last used") << "/payment/karte" << true << "/payment/karte";
        // A stored id is used only if it is among the methods loaded now. "/payment/alt" is not,
        // so the choice falls to the default.
        QTest::newRow("last used is gone: the default") << "/payment/alt" << true << "/payment/bar";
        QTest::newRow("nothing stored: the default") << "" << true << "/payment/bar";
        QTest::newRow("no default: none") << "" << false << "";
    }
    void theLastUsedMethodIsPreselected()
    {
        QFETCH(QString, stored);
        QFETCH(bool, withDefault);
        QFETCH(QString, selected);
        if (!stored.isEmpty())
            f->platform.preferences().setString("last_payment_method_wien", stored);
        // The methods have to be changed before the checkout opens, as opening loads them. Entry 0
        // is the cash method, which is otherwise the default.
        if (!withDefault)
            f->methods[0]["isDefault"] = false;
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        CheckoutController* c = f->open("wien-t1");
        QCOMPARE(c->state().paymentMethods.size(), size_t(3));
        // The selection may be empty. It is then compared as an empty string, which is what the
        // last row expects.
        QCOMPARE(c->state().selectedPaymentMethod ? c->state().selectedPaymentMethod->id : QString(), selected);
    }

    void seatsAndCustomers()
    {
        f->addCart("customer-42", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        CheckoutController* c = f->open("customer-42");
        // A seat named "customer-42" is a customer's account: the number becomes the customer id,
        // and the customer's name stands in for the table name.
        QCOMPARE(c->state().assignedCustomerId, QStringLiteral("/customer/42"));
        QCOMPARE(c->state().seat->name, QStringLiteral("Firma Huber"));
        QVERIFY(!c->state().specialOrder);
        // The seat's name holds no branch here, unlike "wien-t1", yet the branch has to be set,
        // since settings, preferences and the way out are all looked up by it.
        QCOMPARE(f->container->read(currentBranchIdProvider), std::optional<QString>(QStringLiteral("wien")));

        f->addCart("wien-t9", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        // A seat without a name of its own falls back to "Tisch" and its id, so the screen always
        // has something to show.
        QCOMPARE(f->open("wien-t9")->state().seat->name, QStringLiteral("Tisch wien-t9"));
    }

    // --- the voucher ------------------------------------------------------------

    void aVoucherIsCheckedAndApplied()
    {
        // Two Schnitzel at 14.90 make a bill of 29.80, the order total sent with each check below.
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 2)}));
        CheckoutController* c = f->open("wien-t1");

        // An empty code is refused on the till itself; no request goes out for it.
        awaitTask(c->validateVoucher());
        QCOMPARE(c->state().voucherError, QStringLiteral("Bitte Gutschein-Code eingeben."));
        QCOMPARE(f->validateBodies.size(), size_t(0));

        // This answer names no code, so the till has to use the one typed in. The next answer
        // brings its own.
        f->voucherAnswer = Response::json(Json{{"valid", true}, {"redeemableAmount", 10}, {"remainingValue", 40},
                                               {"type", "value"}});
        c->setVoucherCode(QStringLiteral(" sommer10 "));
        awaitTask(c->validateVoucher());
        // The code is sent trimmed but with its letters as typed. Only the applied code, checked
        // next, is put in capitals.
        QCOMPARE(f->validateBodies.back(), (Json{{"code", "sommer10"}, {"orderTotal", 29.8}}));
        QCOMPARE(c->state().appliedVoucherCode, QStringLiteral("SOMMER10"));
        QCOMPARE(c->state().voucherAmount, Cents(1000));
        QCOMPARE(c->state().voucherRemainingValue, 40.0);
        // 29.80 less 10.00 leaves 19.80. The voucher lowers what is due, not the order total that
        // goes to the server.
        QCOMPARE(c->amountDue(), Cents(1980));
        QCOMPARE(c->state().selectedPaymentMethod->id, QStringLiteral("/payment/bar"));  // not the whole bill

        // More than the bill: only the bill is taken, and the voucher method chosen.
        f->voucherAnswer = Response::json(Json{{"valid", true}, {"code", "GROSS"}, {"redeemableAmount", 50}});
        awaitTask(c->validateVoucher());
        // The server would allow 50.00, but the bill is only 29.80: the smaller amount counts, and
        // the sum due ends at 0 instead of going negative.
        QCOMPARE(c->state().voucherAmount, Cents(2980));
        QCOMPARE(c->amountDue(), Cents(0));
        QCOMPARE(c->state().selectedPaymentMethod->id, QStringLiteral("/payment/gutschein"));

        f->voucherAnswer = Response::json(Json{{"valid", false}, {"error", "Gutschein ist abgelaufen."}});
        awaitTask(c->validateVoucher());
        QCOMPARE(c->state().voucherError, QStringLiteral("Gutschein ist abgelaufen."));
        // A refusal also takes back the 29.80 applied before. Otherwise the old discount would
        // stay on a bill whose voucher has just been turned down.
        QCOMPARE(c->state().voucherAmount, Cents(0));

        // The amount comes as text instead of a number. It is not converted but treated as an
        // unreadable answer, with the same message as a server error.
        f->voucherAnswer = Response::json(Json{{"valid", true}, {"redeemableAmount", "10"}});
        awaitTask(c->validateVoucher());
        QCOMPARE(c->state().voucherError, QStringLiteral("Fehler beim Prüfen des Gutscheins."));
        f->voucherAnswer = Response::error(500, "kaputt");
        awaitTask(c->validateVoucher());
        QCOMPARE(c->state().voucherError, QStringLiteral("Fehler beim Prüfen des Gutscheins."));
        // The flag has to drop after a failure as well, because the pay buttons stay off for as
        // long as it is set.
        QVERIFY(!c->state().voucherValidating);

        c->clearVoucher();
        QVERIFY(!c->state().appliedVoucherCode && !c->state().voucherError && !c->state().voucherInputShown);
    }

    // A redemption that fails after the invoice exists is shown, holds the
    // way out, and is sent again for the same invoice.
    // Paying while the voucher is still being checked would charge the whole
    // bill and redeem the voucher on top once its answer arrives: the pay
    // buttons wait for the answer.
    void payingWaitsForTheVoucherCheck()
    {
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 2)}));
        CheckoutController* c = f->open("wien-t1");
        f->voucherAnswer = Response::json(Json{{"valid", true}, {"redeemableAmount", 5}, {"code", "HIRSCH5"}});
        // Holds the answer back so that the check is still under way when the payment is tried.
        f->voucherAnswer.delayMs = 200;
        c->showVoucherInput();
        c->setVoucherCode(QStringLiteral("hirsch5"));
        // Starts the check without waiting for its end, so the lines below see the controller in
        // the middle of it.
        auto check = startTask(c->validateVoucher());
        QVERIFY(c->state().voucherValidating);
        QVERIFY(!c->canPay());
        // Calls the payment directly, past the disabled button: processPayment has to refuse by
        // itself and must send nothing.
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QVERIFY(f->checkoutBodies.empty());

        WAIT_FOR(check->done, "the voucher check");
        QVERIFY(c->canPay());
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        QCOMPARE(f->redeemBodies.size(), size_t(1));
        // The one booking is followed by one redemption of 5.00, so the attempt made during the
        // check left nothing behind.
        QCOMPARE(f->redeemBodies.front()["amountUsed"], 5.0);
    }

    void aFailedRedemptionIsShownAndRetried()
    {
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 2)}));
        CheckoutController* c = f->open("wien-t1");
        f->voucherAnswer = Response::json(Json{{"valid", true}, {"code", "HIRSCH25"}, {"redeemableAmount", 12.5}});
        c->setVoucherCode(QStringLiteral("HIRSCH25"));
        awaitTask(c->validateVoucher());
        // Two failures: the first meets the redemption during the payment, the second the first
        // retry. The third attempt succeeds.
        f->redeemFailures = 2;

        f->runFlow(c->processPayment(QStringLiteral("email")));
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        QCOMPARE(f->redeemBodies.size(), size_t(1));
        // The redemption is tied to the invoice just created and carries the full order total of
        // 29.80, not the 17.30 left after the voucher. It also names the member of staff who
        // booked.
        QCOMPARE(f->redeemBodies[0], (Json{{"code", "HIRSCH25"}, {"orderId", "/invoice/1001"}, {"amountUsed", 12.5},
                                           {"orderTotal", 29.8}, {"staffId", "/staff/1001"}, {"staffName", "Maria Gruber"}}));
        QVERIFY(f->toasted(QStringLiteral("Fehler beim Gutschein einlösen: Gutscheinserver nicht erreichbar")));
        QVERIFY(c->state().failedRedemption);
        // The booking counts as done even though the redemption failed; the two are separate
        // requests, and only the second is open.
        QVERIFY(c->state().checkoutSuccess);
        // Longer than the wait before the screen is left, so an exit that was merely delayed would
        // show up here.
        f->platform.clock().advance(5s);
        QTest::qWait(30);
        QVERIFY(f->navigations.isEmpty());  // held until the voucher is settled

        awaitTask(c->retryVoucherRedemption());
        QCOMPARE(f->redeemBodies.size(), size_t(2));
        QVERIFY(c->state().failedRedemption);
        // This attempt succeeds, so the exit held back until now follows and the flow is run
        // through to it. The failed retry above ended without one.
        f->runFlow(c->retryVoucherRedemption());
        QCOMPARE(f->redeemBodies.size(), size_t(3));
        QCOMPARE(f->redeemBodies[2], f->redeemBodies[0]);  // the same invoice, the same amount
        QVERIFY(!c->state().failedRedemption);
        QCOMPARE(f->navigations, QStringList{"/map/wien"});
        QCOMPARE(f->checkoutBodies.size(), size_t(1));  // the bill itself was never sent again
    }

    // The receipt names the voucher: it prints once the redemption is
    // settled, redeemed on a retry or left out by the cashier.
    void theReceiptWaitsForTheRedemption_data()
    {
        QTest::addColumn<bool>("redeemed");
        QTest::newRow("redeemed on a retry") << true;
        QTest::newRow("going on without it") << false;
    }
    void theReceiptWaitsForTheRedemption()
    {
        QFETCH(bool, redeemed);
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 1, 14.9, 10, 1)}));
        RecordingCheckout* c = f->open("wien-t1");
        f->voucherAnswer = Response::json(Json{{"valid", true}, {"code", "HIRSCH25"}, {"redeemableAmount", 5}});
        c->setVoucherCode(QStringLiteral("HIRSCH25"));
        awaitTask(c->validateVoucher());
        // One failure is enough: the payment meets it, and a retry would then succeed.
        f->redeemFailures = 1;
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QVERIFY(c->state().failedRedemption);
        // The checkout is a recording one: it notes each receipt as text instead of printing it,
        // so an output sent too early would be seen here.
        QVERIFY(c->outputs.isEmpty());  // not while the voucher is unsettled
        if (redeemed)
            f->runFlow(c->retryVoucherRedemption());
        else
            f->runFlow(c->continueWithoutVoucherRedemption());
        // Exactly one entry, whichever way the redemption was settled: the receipt is neither lost
        // nor printed twice.
        QCOMPARE(c->outputs, QStringList{QStringLiteral("print /invoice/1001")});
        QCOMPARE(f->navigations, QStringList{"/map/wien"});
    }

    void goingOnWithoutTheVoucherIsLogged()
    {
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 1, 14.9, 10, 1)}));
        CheckoutController* c = f->open("wien-t1");
        f->voucherAnswer = Response::json(Json{{"valid", true}, {"code", "HIRSCH25"}, {"redeemableAmount", 5}});
        c->setVoucherCode(QStringLiteral("HIRSCH25"));
        awaitTask(c->validateVoucher());
        // Fails the redemption during the payment, which opens the choice to go on without the
        // voucher.
        f->redeemFailures = 1;
        f->runFlow(c->processPayment(QStringLiteral("qr")));
        QVERIFY(f->navigations.isEmpty());
        awaitTask(c->continueWithoutVoucherRedemption());
        // Without the voucher the QR receipt shows the invoice's amount.
        QCOMPARE(f->navigations, QStringList{"/checkout/qr?branchId=wien&invoice=RE-1001&hash=h4sh&amount=26.30"});
        QVERIFY(f->loggedStartingWith("[CheckoutScreen] ⚠️ Voucher HIRSCH25 NOT redeemed for invoice /invoice/1001"));
    }

    // --- the payment by hand --------------------------------------------------------

    void aBillPaidByHand()
    {
        f->addCart("customer-42", Json::array({line("/product/bier", "Bier", 2, 4.5, 20, 2)}));
        // A copy of the cart stored on the till for this seat. Once the bill is paid it has to go,
        // or the next visit to the seat would find an old cart.
        f->platform.preferences().setString("cart_wien_customer-42", "{}");
        RecordingCheckout* c = f->open("customer-42");
        // Method 1 is the card, while cash is the default, so the checks below show that the
        // choice made here is used.
        c->selectPaymentMethod(c->state().paymentMethods[1]);
        f->runFlow(c->processPayment(QStringLiteral("print")));

        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        const Json& body = f->checkoutBodies[0];
        QCOMPARE(body["seat"], "customer-42");
        QCOMPARE(body["payment"], "/payment/karte");
        // The server is told exactly which cart is being paid, not just the seat, together with
        // the customer and the member of staff.
        QCOMPARE(body["cartId"], c->state().cart->id.toStdString());
        QCOMPARE(body["customerId"], "/customer/42");
        QCOMPARE(body["checkoutStaffId"], "/staff/1001");
        // The fields of the other kinds of payment are left out altogether instead of being sent
        // empty.
        QVERIFY(!body.contains("paymentSplits") && !body.contains("splitItems"));
        QCOMPARE(c->outputs, QStringList{"print /invoice/1001"});
        QVERIFY(c->state().checkoutSuccess);
        // The method just used is stored per branch, and the next checkout preselects it.
        QCOMPARE(f->platform.preferences().getString("last_payment_method_wien"), QStringLiteral("/payment/karte"));
        QVERIFY(!f->platform.preferences().contains("cart_wien_customer-42"));
        QCOMPARE(f->navigations, QStringList{"/map/wien"});
        QVERIFY(f->toasts.empty());
    }

    void aPrintFailureNeverUndoesTheInvoice()
    {
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        RecordingCheckout* c = f->open("wien-t1");
        // Makes only the receipt output fail; the booking before it goes through as usual.
        c->failPrint = true;
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QCOMPARE(f->toasts.size(), size_t(1));
        // The toast keeps the reason in front and adds that the invoice exists, so that the
        // cashier does not collect the money again.
        QVERIFY(f->toasts[0].text.endsWith(QStringLiteral("\nRechnung wurde trotzdem erstellt.")));
        QCOMPARE(f->toasts[0].duration, 5000ms);
        QVERIFY(c->state().checkoutSuccess);
        QCOMPARE(f->navigations, QStringList{"/map/wien"});
    }

    // When the payment buttons may be used (the panels disable them otherwise).
    void thePaymentButtonsRule_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("the default method") << "default" << true;
        QTest::newRow("no method") << "none" << false;
        QTest::newRow("split, adds up") << "split" << true;
        QTest::newRow("split, a cent short") << "split-short" << false;
        QTest::newRow("split, a part without method") << "split-open" << false;
        QTest::newRow("split, no methods loaded") << "split-nomethods" << false;
    }
    void thePaymentButtonsRule()
    {
        QFETCH(QString, setup);
        QFETCH(bool, enabled);
        // Without a default nothing is preselected, and with no method chosen the buttons stay
        // off.
        if (setup == QLatin1String("none"))
            f->methods[0]["isDefault"] = false;
        if (setup == QLatin1String("split-nomethods"))
            f->methods = Json::array();
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 2)}));
        CheckoutController* c = f->open("wien-t1");
        if (setup.startsWith(QLatin1String("split"))) {
            c->setSplitPayment(true);
            // 29.79 against a bill of 29.80: the parts must match to the cent, with no tolerance.
            if (setup == QLatin1String("split-short"))
                c->setSplitEntryAmount(0, 2979);
            // 10.00 and 19.80 do add up to 29.80. What is wrong is the second part, which has no
            // method, so the sum alone is not enough.
            if (setup == QLatin1String("split-open")) {
                c->setSplitEntryAmount(0, 1000);
                c->addSplitEntry();
                c->setSplitEntryAmount(1, 1980);
            }
            // With no methods loaded even the first part, which otherwise starts with one, has
            // none; this confirms the reason before the buttons are checked.
            if (setup == QLatin1String("split-nomethods"))
                QVERIFY(!c->state().splitEntries.at(0).paymentMethod);
        }
        QCOMPARE(c->canPay(), enabled);
    }

    void splitPaymentsAreSentInWholeCents()
    {
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 2)}));
        CheckoutController* c = f->open("wien-t1");
        c->setSplitPayment(true);
        // Splitting drops the single choice, and the first part starts with the whole bill of
        // 29.80. From here on the parts carry the methods.
        QVERIFY(!c->state().selectedPaymentMethod);
        QCOMPARE(c->state().splitEntries.size(), size_t(1));
        QCOMPARE(c->state().splitEntries[0].amount, Cents(2980));
        // A comma works as the decimal sign, and the input ends as whole cents: "10,004" becomes
        // 1000. The second amount below uses a point and is read just as well.
        c->setSplitEntryAmount(0, *parseEuroInput("10,004"));
        c->addSplitEntry();
        QVERIFY(!c->canPay());  // the second part has no method yet

        awaitTask(c->processPayment(QStringLiteral("email")));
        QVERIFY(f->toasted(QStringLiteral("Split-Zahlungen stimmen nicht mit dem Betrag überein.")));
        // A refused payment has to clear the processing flag, or the cashier could not correct the
        // parts and try again.
        QVERIFY(!c->state().processing);
        QCOMPARE(f->checkoutBodies.size(), size_t(0));

        c->setSplitEntryMethod(1, c->state().paymentMethods[1]);
        // 1000 and 1980 cents make 2980, the whole bill.
        c->setSplitEntryAmount(1, *parseEuroInput("19.80"));
        QVERIFY(c->canPay());
        f->runFlow(c->processPayment(QStringLiteral("email")));
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        const Json& body = f->checkoutBodies[0];
        // The single payment field is still sent and takes the method of the first part; the list
        // holds the real division, with amounts in euros.
        QCOMPARE(body["payment"], "/payment/bar");
        QCOMPARE(body["paymentSplits"], (Json::array({Json{{"paymentId", "/payment/bar"}, {"amount", 10.0}},
                                                      Json{{"paymentId", "/payment/karte"}, {"amount", 19.8}}})));
        // A split does not touch the remembered method, as no single one was used.
        QVERIFY(!f->platform.preferences().contains("last_payment_method_wien"));
    }

    void aSplitPartGoesBackToTheTable()
    {
        f->platform.preferences().setString("split_cart_wien_wien-t1",
                                            R"({"cartId":"/cart/9","items":[{"productId":"/product/bier","name":"Bier",
                                                "price":4.5,"quantity":1,"printedQuantity":1,"tax":20,"selectedSides":[],"notes":null}]})");
        CheckoutController* c = f->open("wien-t1", true);
        // Started without waiting, because this test moves the clock through the redirect's wait
        // itself.
        auto flow = startTask(c->processPayment(QStringLiteral("email")));
        WAIT_FOR(c->state().checkoutSuccess, "the checkout");
        // The redirect's wait starts once the booking's run has ended.
        QVERIFY(f->runsEnded());
        QTest::qWait(30);   // the checkout takes up the end of the run through the event loop
        const Json& body = f->checkoutBodies.at(0);
        // The id of the table's cart from the hand-over is sent, not the till's own
        // "split_wien-t1".
        QCOMPARE(body["cartId"], "/cart/9");
        // The part goes out as an identifier with a count, here one beer, so the server can take
        // just that unit from the cart.
        QCOMPARE(body["splitItems"], (Json::array({Json{{"identifier", "/product/bier____4.50__811c9dc5"}, {"count", 1}}})));
        // The redirect is due after 2000 ms: at 1999 ms nothing may have happened, one more
        // millisecond sets it off.
        f->platform.clock().advance(1999ms);
        QTest::qWait(30);
        QVERIFY(f->navigations.isEmpty());
        f->platform.clock().advance(1ms);
        WAIT_FOR(flow->done, "the redirect");
        QCOMPARE(f->navigations.size(), qsizetype(1));
        // A paid part leads back to the order screen of the same table, where the rest is still
        // open, instead of to the map. Only the start is compared, as the value after "refresh="
        // is not fixed.
        QVERIFY(f->navigations[0].startsWith(QStringLiteral("/order/wien/wien-t1?refresh=")));
    }

    void refusalsSendNothing()
    {
        // Two deposits at -1.00 make -2.00. On a normal table a bill below zero is refused on the
        // till, before any request.
        f->addCart("wien-t1", Json::array({line("/product/pfand", "Pfand", 2, -1.0, 20, 0)}));
        CheckoutController* c = f->open("wien-t1");
        awaitTask(c->processPayment(QStringLiteral("print")));
        QCOMPARE(f->toastTexts(), QStringList{"Reine Pfandretoure bitte über Kassenausgang/Retoure buchen."});
        QCOMPARE(f->checkoutBodies.size(), size_t(0));
        QVERIFY(!c->state().processing);

        // On a deposit-return seat the negative amount is paid out.
        f->addCart("special-deposit-return-wien", Json::array({line("/product/pfand", "Pfand", 2, -1.0, 20, 0)}));
        CheckoutController* pfand = f->open("special-deposit-return-wien");
        f->runFlow(pfand->processPayment(QStringLiteral("email")));
        // One request in all: the refusal above added none, and the same items went through on the
        // seat meant for returns.
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
    }

    void lockingTheTillAfterACheckout()
    {
        // Stored before the screen opens, as the controller takes its settings from the
        // preferences.
        f->platform.preferences().setBool("device_lock_after_checkout", true);
        f->platform.preferences().setString("selected_staff", "/staff/1001");
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        CheckoutController* c = f->open("wien-t1");
        f->container->read(deviceLockAfterCheckoutProvider);
        f->runFlow(c->processPayment(QStringLiteral("email")));
        // With the lock on, the way out is the staff selection instead of the map, and the stored
        // member of staff is cleared so that the next one has to sign on.
        QCOMPARE(f->navigations, QStringList{"/select-staff"});
        QVERIFY(!f->platform.preferences().contains("selected_staff"));
    }

    // A checkout whose outcome is unknown (no answer in time, or the
    // connection broke off after the server took it) is sent once and takes
    // the time-out's way: the invoice may exist, and the pay buttons stay
    // off until the seat's cart was read again. A closed cart goes the
    // success way; an open one lets the cashier pay again.
    void aCheckoutWithoutAnswerIsNeverRepeated_data()
    {
        QTest::addColumn<bool>("booked");
        QTest::newRow("no answer in 30 s, not booked") << false;
        QTest::newRow("booked, then the connection broke off") << true;
    }
    void aCheckoutWithoutAnswerIsNeverRepeated()
    {
        QFETCH(bool, booked);
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        CheckoutController* c = f->open("wien-t1");
        // Two ways of getting no answer. When booked, the cart is really closed on the server and
        // the connection is then dropped; otherwise nothing is booked and the request is left
        // hanging.
        f->checkoutAnswer = [this, booked](const Json& body) {
            Response r = booked ? f->bookAndAnswer(body, true) : Response();
            r.never = !booked;
            r.dropConnection = booked;
            return r;
        };
        // Keeps what canPay() said at the first toast only; later toasts must not overwrite it.
        // The value is optional so that "no toast at all" differs from "not payable".
        std::optional<bool> payableWhenTold;
        connect(c, &CheckoutController::toastRequested, c, [&payableWhenTold, c](const CheckoutToast&) {
            if (!payableWhenTold)
                payableWhenTold = c->canPay();
        });
        auto flow = startTask(c->processPayment(QStringLiteral("print")));
        WAIT_FOR(f->checkoutBodies.size() == 1, "the checkout request");
        // Only the unanswered request needs the clock, moved to its time limit of 30 s. The
        // dropped connection ends by itself.
        if (!booked)
            f->platform.clock().advance(30s);
        WAIT_FOR(flow->done, "the checkout to give up");
        // At the moment the cashier reads the message the buttons have to be off already, or a
        // quick second tap could book the bill twice.
        QCOMPARE(payableWhenTold, std::optional<bool>(false));
        const QString told = f->toasts.at(0).text;
        QVERIFY2(told.startsWith(QStringLiteral("Fehler beim Abschließen: ")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("möglicherweise trotzdem gebucht")), qPrintable(told));
        // Neither a hint at the network nor an exception's name may appear: the message has to say
        // that the booking may exist, not that it failed.
        QVERIFY2(!told.contains(QStringLiteral("Netzwerkverbindung")) && !told.contains(QStringLiteral("Exception")),
                 qPrintable(told));
        QCOMPARE(f->toasts.at(0).kind, CheckoutToastKind::error);

        if (booked) {
            // The seat's cart is read again and found closed. That settles the question, so the
            // notice goes and a second toast says that the invoice was created.
            WAIT_FOR(c->state().checkoutSuccess, "the success way");
            QVERIFY(!c->state().invoiceMayExist);
            QCOMPARE(f->toasts.back().text, QStringLiteral("Die Buchung ist beim Server angekommen: Die Rechnung wurde erstellt."));
            QCOMPARE(f->toasts.back().kind, CheckoutToastKind::success);
            // The wait before leaving starts a little later than the success state, so the clock
            // may move only once a timer is there.
            QTRY_VERIFY(f->platform.clock().activeTimerCount() > 0);
            f->platform.clock().advance(1s);
            WAIT_FOR(!f->navigations.isEmpty(), "the way out");
            QCOMPARE(f->navigations, QStringList{"/map/wien"});
        } else {
            // The cart was found open, so paying again is allowed. The notice stays all the same,
            // because an open cart does not prove that no invoice was made.
            WAIT_FOR(c->canPay(), "the pay buttons after the cart was read");
            QVERIFY(c->state().invoiceMayExist);   // the notice stays
            QVERIFY(!c->state().checkoutSuccess);
            QVERIFY(f->navigations.isEmpty());
        }
        // Long enough for a hidden repeat to fire: the booking must have been sent exactly once in
        // both cases.
        f->platform.clock().advance(60s);
        QTest::qWait(50);
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
    }

    void aRefusedCheckoutShowsTheServersReason()
    {
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        CheckoutController* c = f->open("wien-t1");
        f->checkoutAnswer = [](const Json&) { return Response::error(409, "Der Warenkorb ist bereits abgeschlossen"); };
        // Two taps: one request.
        auto first = startTask(c->processPayment(QStringLiteral("print")));
        awaitTask(c->processPayment(QStringLiteral("print")));
        WAIT_FOR(first->done, "the refusal");
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        QCOMPARE(f->toastTexts(), QStringList{"Fehler beim Abschließen: Der Warenkorb ist bereits abgeschlossen"});
        // A refusal is a clear answer, so no doubt about an invoice remains, unlike a request that
        // got no answer.
        QVERIFY(!c->state().invoiceMayExist && !c->state().processing);
        QVERIFY(c->canPay());  // the cashier may try again
    }

    void aSpecialBookingIsRecordedNotBilled()
    {
        // No payment methods at all: a special booking has to work without one, and it sends
        // "none" in that field below.
        f->methods = Json::array();
        f->addCart("special-personal-wien", Json::array({line("/product/schnitzel", "Schnitzel", 1, 14.9, 10, 1)}));
        CheckoutController* c = f->open("special-personal-wien");
        QVERIFY(c->state().specialOrder);
        f->checkoutAnswer = [this](const Json& body) {
            // Called for its effect on the server's cart; the invoice it returns is dropped in
            // favour of the answer of a special booking.
            f->bookAndAnswer(body, true);
            return Response::json(Json{{"id", "/special-order/1"}, {"isSpecialOrder", true}, {"specialOrderType", "personal"}});
        };
        f->runFlow(c->processSpecialOrder());
        const Json& body = f->checkoutBodies.at(0);
        QCOMPARE(body["payment"], "none");
        QVERIFY(!body.contains("customerId"));
        QVERIFY(f->toasted(QStringLiteral("Sonderbuchung erfolgreich abgesendet")));
        QCOMPARE(f->navigations, QStringList{"/map/wien"});
        // The one unit was printed before, so no ticket is due and neither printer may have been
        // contacted.
        QCOMPARE(f->kitchen.connectionCount() + f->bar.connectionCount(), 0);
    }

    // --- kitchen tickets and the drawer -------------------------------------------------

    // The pay action's print failed, so the units are still unprinted though
    // the cart is in "checkout": the checkout prints them now.
    void aFailedEarlierPrintReachesTheKitchenNow()
    {
        // The last number of each line is what was printed before, and a ticket gets only the
        // rest: Schnitzel 2 - 0 = 2, beer 3 - 1 = 2, soup 1 - 1 = 0. The deposit has 3 units open
        // but must still not appear on a ticket.
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 0),
                                           line("/product/bier", "Bier", 3, 4.5, 20, 1),
                                           line("/product/pfand", "Pfand", 3, 1.0, 20, 0),
                                           line("/product/suppe", "Suppe", 1, 4.2, 10, 1)}));
        CheckoutController* c = f->open("wien-t1");
        f->runFlow(c->processPayment(QStringLiteral("email")));
        QVERIFY(f->kitchen.waitForJobs(1));
        QVERIFY(f->bar.waitForJobs(1));
        const PrintedDocument kitchenTicket = decodeEscPos(f->kitchen.lastJob());
        // The printer's raw bytes are decoded first. A decoding error would make the line checks
        // below meaningless, so it is ruled out here.
        QVERIFY2(kitchenTicket.errors.isEmpty(), qPrintable(kitchenTicket.errors.join(", ")));
        QVERIFY(kitchenTicket.lineStartingWith("2x Schnitzel"));
        QVERIFY(!kitchenTicket.lineStartingWith("1x Suppe"));  // printed already
        QCOMPARE(kitchenTicket.lineStartingWith("Tisch: ")->text, QStringLiteral("Tisch: T1"));
        QCOMPARE(kitchenTicket.lineStartingWith("Mitarbeiter: ")->text, QStringLiteral("Mitarbeiter: Maria Gruber"));
        const PrintedDocument barTicket = decodeEscPos(f->bar.lastJob());
        QVERIFY(barTicket.lineStartingWith("2x Bier"));
        QVERIFY(!barTicket.lineStartingWith("3x Pfand"));
        // One ticket for each station: the two beers and the two Schnitzel are neither repeated
        // nor spread over several jobs.
        QCOMPARE(f->kitchen.jobs().size(), size_t(1));
        QCOMPARE(f->bar.jobs().size(), size_t(1));
    }

    // After a split part only its own units go to the kitchen, whatever else
    // waits at the table.
    void aSplitPartPrintsOnlyItsOwnUnits()
    {
        // Five units are unprinted at the table, but the hand-over below pays for a single
        // Schnitzel. Only that one may reach the kitchen.
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 3, 14.9, 10, 0),
                                           line("/product/bier", "Bier", 2, 4.5, 20, 0)}));
        f->platform.preferences().setString("split_cart_wien_wien-t1",
                                            R"({"cartId":"/cart/x","items":[{"productId":"/product/schnitzel","name":"Schnitzel",
                                                "price":14.9,"quantity":1,"printedQuantity":0,"tax":10,"selectedSides":[],"notes":null}]})");
        CheckoutController* c = f->open("wien-t1", true);
        f->runFlow(c->processPayment(QStringLiteral("email")));
        QVERIFY(f->kitchen.waitForJobs(1));
        QVERIFY(decodeEscPos(f->kitchen.lastJob()).lineStartingWith("1x Schnitzel"));
        // Proving that nothing arrives needs some real time; a wrong bar ticket would have
        // connected by then.
        QTest::qWait(100);
        QCOMPARE(f->bar.connectionCount(), 0);
    }

    // The checkout goes while its kitchen step waits for the till settings:
    // the step reads nothing of it afterwards, and the kitchen still gets
    // what was paid unsent.
    void theKitchenStepOutlivesTheCheckout()
    {
        f->backend.route("GET", "/api/pos/settings", [this](const Request&) {
            Response r = Response::json(f->data.posSettings["wien"]);
            // Keeps the settings request open long enough for the checkout to be destroyed in the
            // meantime.
            r.delayMs = 200;
            return r;
        });
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 0)}));
        CheckoutController* c = f->open("wien-t1");
        auto flow = startTask(c->processPayment(QStringLiteral("email")));
        // Once the request is seen, the kitchen step is suspended in the middle. Destroying the
        // controller any earlier would test a different moment.
        WAIT_FOR(!f->backend.requestsTo(QStringLiteral("/api/pos/settings")).empty(), "the kitchen step");
        f->checkout.reset();
        // The flow has to run to its end although its controller is gone, so whatever it still
        // needs must have been taken from the controller beforehand.
        WAIT_FOR(flow->done, "the flow to end");
        QVERIFY(f->kitchen.waitForJobs(1));
        QVERIFY(decodeEscPos(f->kitchen.lastJob()).lineStartingWith("2x Schnitzel"));
    }

    // A kitchen or bar printer that does not take the ticket is said: the
    // table is paid, and what it ordered unsent must still reach the
    // kitchen. A station without a printer of its own stays quiet.
    void aKitchenTicketThatDoesNotPrintIsSaid_data()
    {
        QTest::addColumn<bool>("printerAway");
        QTest::newRow("kitchen printer away") << true;
        QTest::newRow("no kitchen printer") << false;
    }
    void aKitchenTicketThatDoesNotPrintIsSaid()
    {
        QFETCH(bool, printerAway);
        // A printer that turns connections down, on a loopback address of its own so that it
        // cannot be mistaken for the fixture's kitchen or bar printer.
        FakeNetworkPrinter away(FakeNetworkPrinter::Mode::refuse, QStringLiteral("127.0.0.6"));
        if (printerAway)
            f->data.posSettings["wien"]["kitchenPrinter"] = printerAt(away, "kueche");
        else
            f->data.posSettings["wien"].erase("kitchenPrinter");
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 0),
                                           line("/product/bier", "Bier", 1, 4.5, 20, 0)}));
        CheckoutController* c = f->open("wien-t1");
        f->runFlow(c->processPayment(QStringLiteral("email")));
        QVERIFY(c->state().checkoutSuccess);
        // The beer's ticket is printed in both rows: trouble at one station must not hold up the
        // other.
        QVERIFY(f->bar.waitForJobs(1));
        if (!printerAway) {
            // Without a kitchen printer there is nothing to repair, so the two Schnitzel cause no
            // warning.
            QVERIFY(f->toasts.empty());
            return;
        }
        // The text names the station and asks to pass the order on by hand. It is a warning and
        // not an error, since the invoice itself exists.
        QCOMPARE(f->toastTexts(), QStringList{"Bon für KÜCHE konnte nicht gedruckt werden - bitte Drucker prüfen und die "
                                              "Bestellung weitergeben.\nRechnung wurde trotzdem erstellt."});
        QCOMPARE(f->toasts.front().kind, CheckoutToastKind::warning);
        QCOMPARE(f->toasts.front().duration, std::chrono::milliseconds(5000));
    }

    // A cart that stays open after the checkout gets its printed units
    // counted, so nobody prints them again.
    void printedUnitsAreMarkedOnACartStillOpen()
    {
        const Json cart = f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 0),
                                                             line("/product/bier", "Bier", 1, 4.5, 20, 0)}));
        // With false the fixture books the invoice but leaves the cart open, so there is still a
        // cart whose printed units have to be counted.
        f->checkoutAnswer = [this](const Json& body) { return f->bookAndAnswer(body, false); };
        CheckoutController* c = f->open("wien-t1");
        // Changed only after the checkout has opened. It still takes effect, because the kitchen
        // step fetches the settings when the payment runs.
        f->data.posSettings["wien"]["barPrinter"]["ipAddress"] = "127.0.0.3";  // nobody there: the bar ticket fails
        f->runFlow(c->processPayment(QStringLiteral("email")));
        QVERIFY(f->kitchen.waitForJobs(1));
        const std::vector<Request> saves = f->backend.requestsTo("/api/pos/cart");
        // The path's requests hold the reads as well as the save, so the save is picked out by its
        // method.
        const auto put = std::find_if(saves.begin(), saves.end(), [](const Request& r) { return r.method == "PUT"; });
        QVERIFY(put != saves.end());
        const Json body = *put->json();
        // The save names the state of the cart it is based on, so a change made elsewhere in the
        // meantime can be noticed instead of overwritten.
        QCOMPARE(body["expectedUpdatedAt"], cart["updatedAt"]);
        // Counted by station: the kitchen took its 2 units, so they are marked, while the beer
        // stays at 0 and can still be printed later.
        QCOMPARE(body["items"][0]["printedQuantity"], 2);
        QCOMPARE(body["items"][1]["printedQuantity"], 0);  // the bar ticket did not print
    }

    void noTicketsForTheMonitorOrAKiosk_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("kiosk");
        QTest::newRow("monitor") << "monitor" << false;
        QTest::newRow("monitor only") << "monitor-only" << false;
        // The mode asks for printed tickets here, so only the kiosk flag can be what holds them
        // back.
        QTest::newRow("kiosk") << "printer-only" << true;
    }
    void noTicketsForTheMonitorOrAKiosk()
    {
        QFETCH(QString, mode);
        QFETCH(bool, kiosk);
        f->data.posSettings["wien"]["orderOutputMode"] = mode.toStdString();
        f->data.mapData["wien"]["branch"]["isKioskMode"] = kiosk;
        // Two units are unprinted, so a ticket would be due if neither the mode nor the kiosk flag
        // held it back.
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 0)}));
        CheckoutController* c = f->open("wien-t1");
        f->runFlow(c->processPayment(QStringLiteral("email")));
        QTest::qWait(100);
        QCOMPARE(f->kitchen.connectionCount(), 0);
    }

    // --- the receipt ----------------------------------------------------------------

    void theReceiptPrintsOnTheInvoicesPrinter()
    {
        FakeNetworkPrinter receiptPrinter(FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.5"));
        // Keeps kitchen tickets out of this test, so the receipt is the only thing printed.
        f->data.posSettings["wien"]["orderOutputMode"] = "monitor-only";
        f->checkoutAnswer = [&](const Json& body) {
            f->bookAndAnswer(body, true);
            // The answer brings its own printer and an empty item list. The receipt has to follow
            // that printer and fill its lines from the checkout's cart.
            return Response::json(Json{{"id", "/invoice/7"}, {"invoiceNumber", "RE-7"}, {"total", 9.0}, {"subtotal", 7.5},
                                       {"tax", 1.5}, {"items", Json::array()}, {"printer", printerAt(receiptPrinter, "bon")}});
        };
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 2, 4.5, 20, 2)}));
        RecordingCheckout* c = f->open("wien-t1");
        // Switches the recording off so that the real output path runs. The tests below that check
        // printing or sharing do the same.
        c->record = false;
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QVERIFY(receiptPrinter.waitForJobs(1));
        const PrintedDocument receipt = decodeEscPos(receiptPrinter.lastJob());
        QVERIFY(receipt.lineStartingWith("Beleg Nr.: RE-7"));
        QVERIFY(receipt.lineStartingWith("2x  Bier"));  // the checkout's own lines: the answer had none
        QVERIFY(receipt.lineStartingWith("Zahlungsart: Bar"));
        QCOMPARE(f->toastTexts(), QStringList{"Bon wurde gedruckt"});
    }

    void withoutAPrinterTheCashierIsWarned()
    {
        // Neither the invoice nor this till names a receipt printer. Both units were printed
        // before, so no kitchen ticket mixes into the toasts.
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 2, 4.5, 20, 2)}));
        RecordingCheckout* c = f->open("wien-t1");
        c->record = false;
        f->runFlow(c->processPayment(QStringLiteral("print")));
        QCOMPARE(f->toasts.size(), size_t(1));
        QCOMPARE(f->toasts[0].text, QStringLiteral("Kein Drucker konfiguriert"));
        QCOMPARE(f->toasts[0].kind, CheckoutToastKind::warning);
        QVERIFY(c->state().checkoutSuccess);
    }

    void theReceiptIsShared_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("toast");
        QTest::newRow("whatsapp") << "whatsapp" << true << "whatsapp://send?text=Ihre%20digitale%20Rechnung%20RE-1001%20ist%20bereit%3A%0A"
                                  << "✅ Rechnung wurde geteilt";
        // The mail link cannot be opened, so sharing falls back to the system's share sheet
        // instead of failing.
        QTest::newRow("no mail program: the share sheet") << "email" << false << "" << "✅ Rechnung geteilt (Test)";
        // Opening would work here, but the channel has no link of its own, so the share sheet is
        // used straight away.
        QTest::newRow("another channel: the share sheet") << "teilen" << true << "" << "✅ Rechnung geteilt (Test)";
    }
    void theReceiptIsShared()
    {
        QFETCH(QString, channel);
        QFETCH(bool, opens);
        QFETCH(QString, opened);
        QFETCH(QString, toast);
        f->platform.urlOpener().succeed = opens;
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        RecordingCheckout* c = f->open("wien-t1");
        c->record = false;
        f->runFlow(c->processPayment(channel));
        // The receipt's address is made of the server's base address, the invoice number and the
        // hash. The base address is known only at run time, so the rows hold just the fixed part
        // of the text.
        const QString link = f->backend.baseUrl() + QStringLiteral("/receipt/RE-1001/h4sh");
        if (!opened.isEmpty()) {
            QCOMPARE(f->platform.urlOpener().opened.size(), size_t(1));
            // The link is encoded in full, slashes and colon included, because it is part of the
            // text parameter and must not be read as part of the outer address.
            QCOMPARE(f->platform.urlOpener().opened[0].toString(QUrl::FullyEncoded),
                     opened + checkout::encodeUriComponent(link));
            QVERIFY(f->sheet->shared.isEmpty());
        } else {
            QCOMPARE(f->sheet->shared, QStringList{"Rechnung RE-1001|Ihre digitale Rechnung RE-1001 ist bereit:\n" + link});
        }
        QCOMPARE(f->toastTexts(), QStringList{toast});
    }

    void aReceiptWithoutHashIsNotShared()
    {
        f->checkoutAnswer = [&](const Json& body) {
            f->bookAndAnswer(body, true);
            // The answer has a number but no hash. Without the hash there is no address for the
            // receipt, so no app may be opened.
            return Response::json(Json{{"id", "/invoice/7"}, {"invoiceNumber", "RE-7"}});
        };
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        RecordingCheckout* c = f->open("wien-t1");
        c->record = false;
        f->runFlow(c->processPayment(QStringLiteral("sms")));
        QVERIFY(f->platform.urlOpener().opened.empty());
        QCOMPARE(f->toastTexts(), QStringList{"Fehler beim Teilen: Für diese Rechnung gibt es keinen digitalen Beleg."});
        // Only the sharing failed; the booking stands, as it does after a failed print.
        QVERIFY(c->state().checkoutSuccess);
    }

    // The Windows queue chosen on this till: the receipt and the drawer
    // pulse go there, connected on demand.
    void theWindowsQueueTakesReceiptAndDrawer()
    {
        auto& prefs = f->platform.preferences();
        prefs.setString("printer_connection_type", "usb");
        prefs.setString("usb_printer_device", "Kasse");
        // Tells the till to use its own printer settings. With the back end's settings in use, the
        // drawer on this till would not be pulsed.
        prefs.setBool("use_backend_printer_settings", false);
        prefs.setBool("cash_drawer_enabled", true);
        prefs.setInt("cash_drawer_pin", 1);
        f->data.posSettings["wien"]["orderOutputMode"] = "monitor-only";
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 2, 4.5, 20, 2)}));
        RecordingCheckout* c = f->open("wien-t1");
        c->record = false;
        f->runFlow(c->processPayment(QStringLiteral("print")));
        // Two jobs in a fixed order: first the drawer pulse, then the receipt. The third byte of
        // the pulse, 01, is the pin number stored above.
        QCOMPARE(f->queue->jobs.size(), size_t(2));
        QCOMPARE(f->queue->jobs[0].toHex(), QByteArray("1b700119fa"));
        // The receipt in the queue's layout: decimal points, no logo.
        QVERIFY(f->queue->jobs[1].startsWith("\x1B\x40"));
        QVERIFY(f->queue->jobs[1].contains("Bier"));
        // Two beers at 4.50, written with a point in this layout.
        QVERIFY(f->queue->jobs[1].contains("9.00"));
        QCOMPARE(f->toastTexts(), QStringList{"Bon wurde gedruckt (USB)"});
    }

    // "A4": the invoice's PDF from the back end goes to the print dialog.
    void theA4InvoiceGoesToThePrintDialog()
    {
        // A tiny stand-alone document is enough, since the till only hands the bytes on; they are
        // compared unchanged below.
        const QByteArray pdf = "%PDF-1.4\n%%EOF\n";
        f->backend.route("GET", QStringLiteral("/api/invoice/*"), [&](const backend::Request& r) {
            // The address has to hold the invoice number RE-1001, not the id "/invoice/1001".
            // Anything else gets a 404, and the test fails.
            if (r.path != QLatin1String("/api/invoice/RE-1001/pdf"))
                return Response::error(404, QStringLiteral("unbekannt"));
            Response answer;
            answer.body = pdf;
            answer.contentType = "application/pdf";
            return answer;
        });
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        RecordingCheckout* c = f->open("wien-t1");
        c->record = false;
        f->runFlow(c->processPayment(QStringLiteral("a4-print")));
        QCOMPARE(f->pdfDialog->jobs.size(), size_t(1));
        QCOMPARE(f->pdfDialog->jobs[0].documentName, QStringLiteral("Rechnung-RE-1001.pdf"));
        QCOMPARE(f->pdfDialog->jobs[0].pdf, pdf);
        QVERIFY(f->toastTexts().contains(QStringLiteral("A4 Rechnung wurde an den Systemdruck übergeben")));
    }

    // An A4 print that fails never undoes the invoice: both toasts say why.
    void aFailedA4PrintKeepsTheInvoice_data()
    {
        QTest::addColumn<bool>("withNumber");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no invoice number") << false << "Keine Rechnungsnummer vorhanden";
        // the German text of the error mapping, never the back end's raw answer
        QTest::newRow("the PDF is not there") << true << "Die Anfrage wurde nicht gefunden.";
    }
    void aFailedA4PrintKeepsTheInvoice()
    {
        QFETCH(bool, withNumber);
        QFETCH(QString, reason);
        // Every PDF request is refused. The row with a number fails on this answer, the row
        // without one for want of a number to ask with.
        f->backend.route("GET", QStringLiteral("/api/invoice/*"), Response::error(404, QStringLiteral("Rechnung nicht gefunden")));
        f->checkoutAnswer = [&](const Json& body) {
            // The bill is booked in both rows; only the number is cut out of the answer
            // afterwards, so the invoice exists either way.
            Response answer = f->bookAndAnswer(body, true);
            if (!withNumber) {
                Json invoice = Json::parse(answer.body.toStdString());
                invoice.erase("invoiceNumber");
                answer.body = QByteArray::fromStdString(invoice.dump());
            }
            return answer;
        };
        f->addCart("wien-t1", Json::array({line("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        RecordingCheckout* c = f->open("wien-t1");
        c->record = false;
        f->runFlow(c->processPayment(QStringLiteral("a4-print")));
        QVERIFY(f->pdfDialog->jobs.empty());
        QCOMPARE(f->checkoutBodies.size(), size_t(1));
        const QStringList toasts = f->toastTexts();
        QVERIFY2(toasts.filter(QStringLiteral("Fehler beim A4-Druck: ")).join(QString()).contains(reason), qPrintable(toasts.join('|')));
        // Exactly one toast says that the invoice was created, and the bill was sent once.
        QVERIFY2(toasts.filter(QStringLiteral("Rechnung wurde trotzdem erstellt.")).size() == 1, qPrintable(toasts.join('|')));
    }

    void theDrawerOpensForCash_data()
    {
        QTest::addColumn<int>("method");     // -1: split of cash and card
        QTest::addColumn<bool>("backendPrinter");
        QTest::addColumn<int>("pin");
        QTest::addColumn<QByteArray>("pulse");
        // The third byte of the pulse follows the stored pin: 0 gives 00, 1 gives 01. An empty
        // pulse in a row means that the drawer must stay shut.
        QTest::newRow("cash, pin 2") << 0 << false << 0 << QByteArray::fromHex("1b700019fa");
        QTest::newRow("cash, pin 5") << 0 << false << 1 << QByteArray::fromHex("1b700119fa");
        QTest::newRow("card") << 1 << false << 0 << QByteArray();
        // One cash part is enough to open the drawer, even when the rest is paid by card.
        QTest::newRow("split of cash and card") << -1 << false << 0 << QByteArray::fromHex("1b700019fa");
        // Paid in cash and with the drawer enabled, yet no pulse is sent, because the till's own
        // printer is not the one in use.
        QTest::newRow("back-end printer in use") << 0 << true << 0 << QByteArray();
    }
    void theDrawerOpensForCash()
    {
        QFETCH(int, method);
        QFETCH(bool, backendPrinter);
        QFETCH(int, pin);
        QFETCH(QByteArray, pulse);
        FakeNetworkPrinter receiptPrinter(FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.4"));
        auto& prefs = f->platform.preferences();
        prefs.setBool("cash_drawer_enabled", true);
        prefs.setInt("cash_drawer_pin", pin);
        prefs.setBool("use_backend_printer_settings", backendPrinter);
        // The till's own printer points at the fake one, so a pulse is the only thing that can
        // arrive there: the payment asks for an email, not a printed receipt.
        prefs.setString("printer_ip", receiptPrinter.address());
        prefs.setInt("printer_port", receiptPrinter.port());
        f->data.posSettings["wien"]["orderOutputMode"] = "monitor-only";
        f->addCart("wien-t1", Json::array({line("/product/schnitzel", "Schnitzel", 2, 14.9, 10, 2)}));
        CheckoutController* c = f->open("wien-t1");
        if (method >= 0) {
            // The column's number is the position in the loaded list: 0 is cash, 1 is card.
            c->selectPaymentMethod(c->state().paymentMethods[size_t(method)]);
        } else {
            c->setSplitPayment(true);
            // 10.00 stay on the first part, which keeps the default cash method, and 19.80 go to
            // the card: together the bill of 29.80.
            c->setSplitEntryAmount(0, 1000);
            c->addSplitEntry();
            c->setSplitEntryMethod(1, c->state().paymentMethods[1]);
            c->setSplitEntryAmount(1, 1980);
        }
        f->runFlow(c->processPayment(QStringLiteral("email")));
        QVERIFY(c->state().checkoutSuccess);
        if (pulse.isEmpty()) {
            // Gives an unwanted pulse time to arrive. Connections are counted instead of jobs, so
            // even a connection without data would be noticed.
            QTest::qWait(100);
            QCOMPARE(receiptPrinter.connectionCount(), 0);
        } else {
            QVERIFY(receiptPrinter.waitForJobs(1));
            QCOMPARE(receiptPrinter.lastJob().toHex(), pulse.toHex());
        }
    }
};

// The class is declared in a .cpp file, so its generated Qt code has to be included here, below
// the class. Without that include the test would not link.
VPOS_TEST_MAIN(CheckoutControllerTest)
#include "test_checkout_controller.moc"
