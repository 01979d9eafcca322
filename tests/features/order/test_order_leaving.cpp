// Leaving and clearing a table with the kitchen's printers: storno tickets
// for cancelled printed units before the table is left, kitchen tickets for
// new units in the background and counted as printed, and the full storno on
// clearing. Tickets are read back from fake network printers.
#include "shared/widgets/material_button.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/snackbar_utils.h"

#include "order_printers.h"
#include "order_test_bed.h"
#include "order_ui_bed.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// A line as the server holds it: tax 10 goes to the kitchen, 20 to the bar.
Json printedLine(const char* id, const char* name, int quantity, int printed, double tax)
{
    Json l = storedLine(QString::fromLatin1(id), quantity, 4.5);
    l["productName"] = name;
    l["tax"] = tax;
    l["printedQuantity"] = printed;
    return l;
}

}  // namespace

class OrderLeavingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiFixture> f;
    std::unique_ptr<StationPrinters> printers;
    FakeNetworkPrinter* kitchen = nullptr;
    FakeNetworkPrinter* bar = nullptr;

    OrderScreen* screen() const { return orderScreenOf(*f); }
    void usePrinters(bool barWorks) { f->data.posSettings["wien"] = printers->settings(barWorks); }
    void open()
    {
        openOrderScreen(*f);
        waitFor([&] { return screen()->controller().canEdit(); }, "the cart to load");
    }
    QString notice() const
    {
        SnackBarWidget* bar = SnackBarHost::of(f->page())->current();
        return bar ? bar->text() : QString();
    }
    void confirmClearing()
    {
        screen()->showClearCartDialog();
        OverlayDialog* dialog = nullptr;
        waitFor([&] { return (dialog = OverlayDialog::topmost(f->harness().widget()->window())) != nullptr; }, "the dialog");
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Warenkorb löschen?"));
        dialog->findChild<QAbstractButton*>(QStringLiteral("clearCartConfirm"))->click();
    }
    Json serverLines() const
    {
        const std::optional<Json> cart = f->backend.carts().openCartOfSeat("/seat/12");
        return cart ? (*cart)["items"] : Json::array();
    }

private Q_SLOTS:
    void init()
    {
        f = orderFixture();
        printers = std::make_unique<StationPrinters>();
        kitchen = &printers->kitchen;
        bar = &printers->bar;
    }
    void cleanup()
    {
        if (f)
            closeOrderScreen(*f);
        f.reset();
        printers.reset();
    }

    // "-" on a printed beer: the storno must print before the table is left.
    // With the bar printer away the waiter stays, the entry stays queued; once
    // it is back, leaving prints "STORNO THEKE" and goes.
    void cancellationBeforeLeaving()
    {
        f->backend.carts().addCart("/seat/12", "wien", Json::array({printedLine("beer", "Zwickl", 3, 3, 20)}));
        usePrinters(false);
        open();
        auto minus = startTask(screen()->controller().removeFromCart(0));
        waitFor([&] { return minus->done; }, "the write of the minus");
        QCOMPARE(screen()->controller().pendingCancellations().size(), size_t(1));

        f->tap(QStringLiteral("orderBack"));
        waitFor([&] { return notice().startsWith(QStringLiteral("Stornobon konnte nicht gedruckt werden")); }, "the message");
        QCOMPARE(f->location(), QStringLiteral("/order/wien/12"));
        QCOMPARE(screen()->controller().pendingCancellations().size(), size_t(1));
        QCOMPARE(serverLines()[0]["quantity"], 2);  // the minus itself is saved

        usePrinters(true);
        f->tap(QStringLiteral("orderBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        QVERIFY(bar->waitForJobs(1));
        const PrintedDocument storno = decodeEscPos(bar->lastJob());
        QVERIFY2(storno.errors.isEmpty(), qPrintable(storno.errors.join(", ")));
        QVERIFY(storno.lineStartingWith("1x Zwickl"));
        QVERIFY(storno.texts().join(QLatin1Char('\n')).contains(QStringLiteral("STORNO")));
        QCOMPARE(kitchen->connectionCount(), 0);
    }

    // New units leave with a kitchen ticket printed in the background and are
    // counted as printed, so leaving again after reopening prints nothing.
    void noSecondTicketAfterLeavingAndReopening()
    {
        f->backend.carts().addCart("/seat/12", "wien", Json::array({printedLine("soup", "Suppe", 1, 1, 10)}));
        usePrinters(true);
        open();
        auto& c = screen()->controller();
        QVERIFY(c.setCartItems(plus(c.cartItems(), newLine(QStringLiteral("schnitzel"), 2))));
        f->tap(QStringLiteral("orderBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        QVERIFY(kitchen->waitForJobs(1));
        const PrintedDocument ticket = decodeEscPos(kitchen->lastJob());
        QVERIFY(ticket.lineStartingWith("2x schnitzel"));
        QVERIFY(!ticket.lineStartingWith("1x Suppe"));
        waitFor([&] { return serverLines().size() == 2 && serverLines()[1].value("printedQuantity", 0) == 2; },
                "the printed units on the server");

        open();
        QVERIFY(screen()->controller().cartItems()[1].printed() == 2);
        f->tap(QStringLiteral("orderBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        QTest::qWait(300);
        QCOMPARE(kitchen->jobs().size(), size_t(1));
    }

    // Clearing: with the bar printer away nothing is cleared and the waiter
    // stays; then the full storno prints and the seat is cleared.
    void clearingPrintsTheFullStorno()
    {
        f->backend.carts().addCart("/seat/12", "wien",
                                   Json::array({printedLine("beer", "Zwickl", 2, 2, 20), printedLine("tea", "Tee", 1, 0, 20)}));
        usePrinters(false);
        open();
        confirmClearing();
        waitFor([&] { return notice().startsWith(QStringLiteral("Stornobon konnte nicht gedruckt werden")); }, "the message");
        QCOMPARE(f->location(), QStringLiteral("/order/wien/12"));
        QCOMPARE(serverLines().size(), size_t(2));
        // The message is shown from inside the clearing; the screen is free
        // again (no spinner on "Zurück") once the clearing has ended.
        waitFor([&] { return !f->harness().widget()->findChild<MaterialButton*>(QStringLiteral("orderBack"))->isLoading(); },
                "the clearing to end");

        usePrinters(true);
        confirmClearing();
        f->waitForLocation(QStringLiteral("/map/wien"));
        QVERIFY(bar->waitForJobs(1));
        const PrintedDocument storno = decodeEscPos(bar->lastJob());
        QVERIFY(storno.lineStartingWith("2x Zwickl"));
        QVERIFY(!storno.lineStartingWith("1x Tee"));  // never printed, nothing to cancel
        QVERIFY(!f->backend.carts().openCartOfSeat("/seat/12"));
    }

    // Clearing a cart that was never printed prints nothing and clears the seat.
    void clearingWithoutPrintedLines()
    {
        f->backend.carts().addCart("/seat/12", "wien", Json::array({printedLine("tea", "Tee", 1, 0, 20)}));
        usePrinters(true);
        open();
        confirmClearing();
        f->waitForLocation(QStringLiteral("/map/wien"));
        QVERIFY(!f->backend.carts().openCartOfSeat("/seat/12"));
        QTest::qWait(100);
        QCOMPARE(bar->connectionCount() + kitchen->connectionCount(), 0);
    }

    // The back end refuses to clear the seat after the storno went out: the
    // table map is shown as always, and the waiter is told that the table
    // still holds its lines.
    void clearingThatTheBackEndRefuses()
    {
        f->backend.carts().addCart("/seat/12", "wien", Json::array({printedLine("beer", "Zwickl", 2, 2, 20)}));
        usePrinters(true);
        open();
        f->backend.route("POST", "/api/pos/cart/clear-seat", Response::error(500, "kaputt"));
        confirmClearing();
        f->waitForLocation(QStringLiteral("/map/wien"));
        QVERIFY(bar->waitForJobs(1));
        waitFor([&] { return notice().startsWith(QStringLiteral("Tisch konnte nicht geleert werden: ")); }, "the message");
        QVERIFY2(!notice().contains(QStringLiteral("Exception")), qPrintable(notice()));
        QCOMPARE(serverLines().size(), size_t(1));
    }
};

VPOS_TEST_MAIN(OrderLeavingTest)
#include "test_order_leaving.moc"
