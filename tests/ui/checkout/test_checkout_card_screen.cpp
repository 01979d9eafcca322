// Card payments on the checkout screen, against the fake back end and a ZVT
// terminal on a loopback socket: a sale that leaves for the table map, the
// notice of an approved payment whose invoice is still missing, and the
// question before a card method is booked without its terminal, and a late
// approval that arrives once the checkout is gone.
#include "core/services/payment/payment_provider_registry.h"
#include "core/state/provider.h"
#include "shared/widgets/overlay_dialog.h"

#include "checkout_ui_fixture.h"
#include "fake_zvt_terminal.h"

#include <QLabel>
#include <QStackedWidget>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

// Each test chooses a method, pays, and then compares two counts: the authorisations the terminal
// received and the checkout bodies the back end received. Together they tell how often the card
// was charged and how often an invoice was asked for. The checkout route writes to the members of
// this class, so init() clears them before each test.
class CheckoutCardScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;
    std::unique_ptr<FakeZvtTerminal> terminal;
    std::vector<Json> checkoutBodies;
    // How many of the next checkout posts are refused; a test sets it after init() and before it
    // pays.
    int checkoutFailures = 0;

    // The object name of the page on show, or an empty string while there is no checkout screen,
    // so it can be polled from the start.
    QString stage() const
    {
        auto* stages = f->find<QStackedWidget>(QStringLiteral("checkoutStages"));
        return stages && stages->currentWidget() ? stages->currentWidget()->objectName() : QString();
    }
    // Counts only the ZVT command 06 01, the authorisation; other commands the till sends do not
    // disturb the number.
    int authorisations() const
    {
        int count = 0;
        for (const zvt::ZvtFrame& command : terminal->commands())
            count += command.is(0x06, 0x01) ? 1 : 0;
        return count;
    }
    OverlayDialog* dialog() const { return OverlayDialog::topmost(f->harness().widget()); }
    // Waits for a dialog first, since it may open some time after the tap that caused it.
    void tapInDialog(const QString& name)
    {
        waitFor([this] { return dialog() != nullptr; }, QStringLiteral("a dialog"));
        auto* button = dialog()->findChild<QAbstractButton*>(name);
        QVERIFY2(button, qPrintable(QStringLiteral("no button ") + name + QStringLiteral(" in the dialog")));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Only chooses the method and does not pay, so a test can still prepare something before it
    // taps "payPrint".
    void openAndChoose(const QString& method)
    {
        openCheckout(*f, QStringLiteral("wien-t1"));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices"));
        f->tap(QStringLiteral("paymentChip-") + method);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UiFixture>();
        terminal = std::make_unique<FakeZvtTerminal>();
        QVERIFY(terminal->listen());
        // Two at 4.50 make the bill of 9.00, which the terminal's 900 cents and the invoice's
        // total below repeat.
        setUpCheckout(*f, Json::array({checkoutLine("/product/bier", "Märzen 0,5 l", 2, 4.5, 20, 2)}));
        // The payments route is set again after setUpCheckout(), because its methods name no
        // terminal provider. Here Karte belongs to "zvt" and Viva to "viva", while Bar stays
        // without one.
        Json karte = checkoutMethod("/payment/karte", "Karte", false, false, "credit_card");
        karte["terminalProvider"] = "zvt";
        Json viva = checkoutMethod("/payment/viva", "Viva", false, false, "contactless");
        viva["terminalProvider"] = "viva";
        f->backend.route("GET", "/api/pos/payments",
                         Response::json(Json{{"payments", Json::array({checkoutMethod("/payment/bar", "Bar", true, true, "cash"),
                                                                       karte, viva})}}));
        // The terminal must already be listening here, as its port is written into the answer.
        // Only the ZVT terminal gets settings.
        f->backend.route("GET", "/api/zvt/settings",
                         Response::json(Json{{"isActive", true}, {"host", "127.0.0.1"}, {"port", terminal->port()}}));
        checkoutBodies.clear();
        checkoutFailures = 0;
        f->backend.route("POST", "/api/cart/checkout", [this](const Request& r) {
            // Recorded before the answer is chosen, so a refused attempt counts as well.
            checkoutBodies.push_back(*r.json());
            // The old value is compared and then lowered: with 1 the first post is refused and the
            // second sees 0 and gets its invoice. Below zero it goes on succeeding.
            if (checkoutFailures-- > 0)
                return Response::error(500, "Datenbank nicht erreichbar");
            return Response::json(Json{{"id", "/invoice/1"}, {"invoiceNumber", "RE-1"}, {"receiptHash", "h"}, {"total", 9.0}});
        });
    }
    void cleanup()
    {
        // The till goes before the terminal it may still be connected to.
        f.reset();
        terminal.reset();
    }

    void aCardPaymentLeavesForTheTableMap()
    {
        // The pause between the intermediate status and the result holds the payment open long
        // enough for the progress text to be seen and saved. Result 0x00 with 900 cents then
        // approves the sale.
        terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::intermediateStatus(), FakeZvtTerminal::pause(600),
                                   FakeZvtTerminal::statusInformation(0x00, 900), FakeZvtTerminal::completion()});
        openAndChoose(QStringLiteral("/payment/karte"));
        f->tap(QStringLiteral("payPrint"));
        // the terminal's progress on the processing page
        waitFor([this] { return f->find<QLabel>(QStringLiteral("checkoutStatusText"))->text().startsWith(
                             QStringLiteral("ZVT Terminal: Zahlung wird am Terminal bearbeitet")); },
                QStringLiteral("the terminal's progress"));
        f->harness().save(QStringLiteral("checkout_card_processing_light"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        QCOMPARE(authorisations(), 1);
        QCOMPARE(checkoutBodies.size(), size_t(1));
        QCOMPARE(checkoutBodies[0]["payment"], "/payment/karte");
    }

    // The terminal took the money, the back end did not answer with an
    // invoice: the notice stays until the invoice is sent again.
    void anApprovedPaymentWithoutInvoiceIsSentAgain()
    {
        // One refusal is enough: the sale's own post fails, the one from the notice succeeds.
        checkoutFailures = 1;
        openAndChoose(QStringLiteral("/payment/karte"));
        f->tap(QStringLiteral("payPrint"));
        waitFor([this] { return f->shown(QStringLiteral("checkoutCardApproval")); }, QStringLiteral("the approval notice"));
        QCOMPARE(stage(), QStringLiteral("checkoutChoosing"));
        QVERIFY(f->find<QLabel>(QStringLiteral("checkoutCardApprovalText"))->text().startsWith(
            QStringLiteral("ZVT Terminal: Die Kartenzahlung über €9,00 ist genehmigt")));
        f->harness().save(QStringLiteral("checkout_card_approval_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("checkout_card_approval_dark"));
        f->setDark(false);

        f->tap(QStringLiteral("checkoutCardResend"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        // Sending again must reach the back end only. A second authorisation would charge the card
        // twice for one bill, so the count stays at 1 while the posts rise to 2.
        QCOMPARE(authorisations(), 1);
        QCOMPARE(checkoutBodies.size(), size_t(2));
    }

    // A sale approved after the till gave up on it, reported when its
    // checkout is no longer on screen: the window tells the cashier.
    void aLateApprovalWithoutItsCheckoutIsShownByTheWindow()
    {
        // An ordinary sale brings the till to the map, so no checkout is left on screen to take
        // the signal.
        openAndChoose(QStringLiteral("/payment/karte"));
        f->tap(QStringLiteral("payPrint"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        LateTerminalApproval late;
        late.providerId = QStringLiteral("zvt");
        late.displayName = QStringLiteral("ZVT Terminal");
        late.orderId = QStringLiteral("order-1");
        late.title = QStringLiteral("Bestellung T4");
        late.amount = 23.4;
        late.receiptNumber = QStringLiteral("0007");
        // The signal is raised by hand on the registry the running till uses, in place of a real
        // late answer from the terminal.
        Q_EMIT f->container().read(paymentProviderRegistryProvider)->lateApproval(late);
        waitFor([this] { return dialog() != nullptr; }, QStringLiteral("the notice of the late approval"));
        auto* message = dialog()->findChild<QLabel*>(QStringLiteral("alertMessage"));
        QVERIFY(message);
        // The text is put together from the fields above: 23.4 becomes "€23,40", and the receipt
        // number is a string, so "0007" keeps its zeros.
        QCOMPARE(message->text(), QStringLiteral("ZVT Terminal hat eine Zahlung über €23,40 (Bestellung T4) genehmigt, die die "
                                                 "Kasse nicht gebucht hat (Beleg 0007). Der Betrag ist abgebucht, eine Rechnung "
                                                 "gibt es dafür nicht. Bitte die Zahlung buchen oder am Terminal stornieren."));
        f->harness().save(QStringLiteral("late_card_approval_light"));
        tapInDialog(QStringLiteral("lateCardApprovalOk"));
        waitFor([this] { return dialog() == nullptr; }, QStringLiteral("the notice to close"));
    }

    void aCardMethodWithoutItsTerminalIsBookedOnlyWhenConfirmed()
    {
        openAndChoose(QStringLiteral("/payment/viva"));
        f->tap(QStringLiteral("payPrint"));
        waitFor([this] { return dialog() != nullptr; }, QStringLiteral("the question"));
        f->harness().save(QStringLiteral("checkout_card_without_terminal_light"));
        tapInDialog(QStringLiteral("checkoutQuestionCancel"));
        waitFor([this] { return stage() == QLatin1String("checkoutChoosing"); }, QStringLiteral("the choices again"));
        // Cancelling books nothing and keeps Viva chosen, which is why the second try below taps
        // "payPrint" without choosing the method again.
        QVERIFY(checkoutBodies.empty());

        f->tap(QStringLiteral("payPrint"));
        tapInDialog(QStringLiteral("checkoutQuestionConfirm"));
        waitFor([this] { return stage() == QLatin1String("checkoutSuccess"); }, QStringLiteral("the success page"));
        QCOMPARE(checkoutBodies.size(), size_t(1));
        QCOMPARE(checkoutBodies[0]["payment"], "/payment/viva");
        // The ZVT terminal is set up and listening, yet a method of another provider must not
        // reach it.
        QCOMPARE(terminal->connectionCount(), 0);
    }
};

VPOS_TEST_MAIN(CheckoutCardScreenTest)
#include "test_checkout_card_screen.moc"
