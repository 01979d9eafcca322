// The cart on the order screen as the waiter uses it, with the demo
// restaurant's catalogue, the fake back end and two fake network printers
// (kitchen and bar) whose tickets are read back: products tapped in, sent
// with "Absenden" from the wide panel and from the narrow bar, the way out
// after a sent order (table map, or staff selection when the till locks
// after each order), the bar making room for the search, and "Umbuchen" and
// "Splitten" reached from the cart with the storno tickets printed first.
#include "core/auth/auth_provider.h"
#include "core/providers/device_settings_provider.h"
#include "core/providers/map_provider.h"
#include "core/routing/routes.h"
#include "features/map/presentation/transfer_dialog.h"
#include "features/order/presentation/order_screen.h"
#include "features/order/presentation/split_dialog.h"
#include "features/order/widgets/catalog_pane.h"
#include "features/order/widgets/product_tile_view.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/snackbar_utils.h"

#include "order_printers.h"
#include "order_test_bed.h"
#include "order_ui_bed.h"
#include "ui_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

QString ticketText(const QByteArray& job) { return decodeEscPos(job).texts().join(QLatin1Char('\n')); }

}  // namespace

class OrderScreenCartTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiFixture> f;
    std::unique_ptr<StationPrinters> printers;
    FakeNetworkPrinter* kitchen = nullptr;
    FakeNetworkPrinter* bar = nullptr;

    OrderScreen* screen() const { return orderScreenOf(*f); }
    static QString p(const char* key) { return QStringLiteral("/product/") + QLatin1String(key); }

    void usePrinters(bool barWorks = true) { f->data.posSettings["wien"] = printers->settings(barWorks); }
    void open(QSize size = QSize(1280, 800))
    {
        openOrderScreen(*f, QStringLiteral("12"), size);
        waitFor([&] { return screen() && !screen()->catalogPane()->tiles()->productIds().isEmpty(); }, "the tiles");
        waitFor([&] { return screen()->controller().canEdit() && screen()->controller().seat(); }, "the seat's cart");
    }
    void tapTile(const QString& productId)
    {
        ProductTileView* tiles = screen()->catalogPane()->tiles();
        waitFor([&] { return tiles->tileRect(productId).isValid(); }, productId + QStringLiteral(" on screen"));
        QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->tileRect(productId).center());
    }
    // A soup for the kitchen, then a cola for the bar (its can deposit comes along).
    void orderSoupAndCola()
    {
        const size_t before = screen()->controller().cartItems().size();
        tapTile(p("leberknoedelsuppe"));
        f->tap(QStringLiteral("metaTab-/meta-category/getraenke"));
        f->tap(QStringLiteral("categoryTab-/category/alkoholfrei"));
        tapTile(p("cola"));
        waitFor([&] { return screen()->controller().cartItems().size() == before + 3; }, "soup, cola and its deposit");
        waitFor([&] { return !screen()->controller().isSaveChainBusy(); }, "the writes");
    }
    QString notice() const
    {
        SnackBarWidget* current = SnackBarHost::of(f->page())->current();
        return current ? current->text() : QString();
    }
    Json serverLines() const
    {
        const std::optional<Json> cart = f->backend.carts().openCartOfSeat("/seat/12");
        return cart ? (*cart)["items"] : Json::array();
    }
    template <class T>
    T* openOverlay() const
    {
        for (T* w : f->harness().widget()->window()->findChildren<T*>())
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // The storno of a printed beer waits in the queue.
    void queueCancelledBeer()
    {
        auto& c = screen()->controller();
        auto minus = startTask(c.removeFromCart(0));
        waitFor([&] { return minus->done; }, "the write of the minus");
        QCOMPARE(c.pendingCancellations().size(), size_t(1));
    }

private Q_SLOTS:
    void init()
    {
        f = orderFixture();
        useDemoCatalogue(*f);
        f->data.mapData["wien"]["seats"].push_back(
            Json{{"id", "/seat/13"}, {"name", "Tisch 13"}, {"active", true}, {"section", "/section/1"}});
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

    // Wide and narrow, with and without the lock after each order: the tapped
    // products go out on the kitchen and the bar ticket (the deposit on
    // neither), the server counts them printed, and the till leaves for the
    // table map or the staff selection. The till locks also when the store
    // refuses to forget the staff member.
    void sendFromTheCart_data()
    {
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("lockAfterOrder");
        QTest::addColumn<bool>("refusingStore");
        QTest::newRow("panel") << false << false << false;
        QTest::newRow("bar") << true << false << false;
        QTest::newRow("panel, lock after each order") << false << true << false;
        QTest::newRow("lock, the store refuses") << false << true << true;
    }
    void sendFromTheCart()
    {
        QFETCH(bool, narrow);
        QFETCH(bool, lockAfterOrder);
        QFETCH(bool, refusingStore);
        usePrinters();
        open(narrow ? QSize(700, 900) : QSize(1280, 800));
        if (lockAfterOrder)
            f->container().notifier(deviceLockAfterCheckoutProvider)->setLockAfterCheckout(true);
        orderSoupAndCola();
        f->platform.preferences().failWrites = refusingStore;
        QCOMPARE(f->shown(QStringLiteral("orderActionBar")), narrow);
        QCOMPARE(f->shown(QStringLiteral("orderCartPanel")), !narrow);

        f->tap(narrow ? QStringLiteral("cartSendBar") : QStringLiteral("cartSend"));
        f->waitForLocation(lockAfterOrder ? routes::selectStaff() : routes::map(QStringLiteral("wien")));
        QVERIFY(kitchen->waitForJobs(1));
        QVERIFY(bar->waitForJobs(1));
        QCOMPARE(productLines(kitchen->lastJob()), QStringList{QStringLiteral("1x Leberknödelsuppe")});
        QCOMPARE(productLines(bar->lastJob()), QStringList{QStringLiteral("1x Cola 0,33 l")});
        QVERIFY(ticketText(kitchen->lastJob()).contains(QStringLiteral("Mitarbeiter: Anna Berger")));
        QVERIFY(ticketText(bar->lastJob()).contains(QStringLiteral("Tisch: Tisch 12")));

        const Json lines = serverLines();
        QCOMPARE(lines.size(), size_t(3));
        QCOMPARE(lines[0].value("printedQuantity", 0), 1);
        QCOMPARE(lines[1].value("printedQuantity", 0), 1);
        if (lockAfterOrder) {
            const AuthState* auth = f->container().read(authStateProvider).valueOrNull();
            QVERIFY(auth && !auth->selectedStaffId);
            QCOMPARE(f->location(), routes::selectStaff());  // not sent back to the map
        }
        if (refusingStore)
            QVERIFY(f->logLines().join(u'\n').contains(QStringLiteral("Could not clear the staff selection")));
    }

    // A bar printer that is away: the error, and the waiter stays at the
    // table with the drink still new. Back then leaves at once; the drink's
    // try in the background does not hold the waiter and leaves it new.
    void aFailedTicketKeepsTheWaiterAtTheTable()
    {
        usePrinters(false);
        open();
        orderSoupAndCola();
        f->tap(QStringLiteral("cartSend"));
        waitFor([&] { return notice() == QStringLiteral("Druck fehlgeschlagen – bitte erneut senden"); }, "the message");
        waitFor([&] { return !screen()->controller().isSending(); }, "the send to end");
        QCOMPARE(f->location(), QStringLiteral("/order/wien/12"));
        QCOMPARE(screen()->controller().cartItems()[0].printed(), 1);  // the kitchen took its ticket
        QCOMPARE(screen()->controller().cartItems()[1].printed(), 0);

        f->tap(QStringLiteral("orderBack"));
        f->waitForLocation(routes::map(QStringLiteral("wien")));
        // That try claims the unit on the server while it prints: the unit
        // is given back once the ticket has failed.
        waitFor([&] { return f->logLines().contains(QStringLiteral("[OrderScreen] ⚠️ Background kitchen print error: nicht alle Bons gedruckt")); },
                "the background hand-over to end");
        QCOMPARE(kitchen->jobs().size(), size_t(1));  // the soup is not sent twice
        QCOMPARE(serverLines()[1].value("printedQuantity", 0), 0);
    }

    // The narrow bar takes no space while the product search is typed in.
    void theBarMakesRoomForTheSearch()
    {
        open(QSize(700, 900));
        QVERIFY(f->shown(QStringLiteral("orderActionBar")));
        auto* search = f->find<QLineEdit>(QStringLiteral("orderSearch"));
        search->setFocus();
        waitFor([&] { return !f->shown(QStringLiteral("orderActionBar")); }, "the bar to give way");
        screen()->setFocus();
        waitFor([&] { return f->shown(QStringLiteral("orderActionBar")); }, "the bar to come back");
    }

    // "Umbuchen" from the narrow bar and "Splitten" from the panel: a queued
    // storno prints first; while it cannot print, the waiter stays and no
    // dialog opens.
    void transferAndSplitFromTheCart_data()
    {
        QTest::addColumn<bool>("split");
        QTest::newRow("Umbuchen from the bar") << false;
        QTest::newRow("Splitten from the panel") << true;
    }
    void transferAndSplitFromTheCart()
    {
        QFETCH(bool, split);
        Json beer = storedLine(p("zwickl"), 3, 5.2);
        beer["productName"] = "Zwickl 0,5 l";
        beer["tax"] = 20;
        beer["printedQuantity"] = 3;
        f->backend.carts().addCart("/seat/12", "wien", Json::array({beer}));
        usePrinters(false);
        open(split ? QSize(1280, 800) : QSize(700, 900));
        waitFor([&] { return f->container().read(mapDataProvider(QStringLiteral("wien"))).hasValue(); }, "the map");
        queueCancelledBeer();
        const QString button = split ? QStringLiteral("cartSplit") : QStringLiteral("cartTransferBar");

        f->tap(button);
        waitFor([&] { return notice().startsWith(QStringLiteral("Stornobon konnte nicht gedruckt werden")); }, "the message");
        QTest::qWait(100);
        QVERIFY(!openOverlay<TransferDialog>() && !openOverlay<SplitDialog>());
        QCOMPARE(screen()->controller().pendingCancellations().size(), size_t(1));

        usePrinters(true);
        f->tap(button);
        QVERIFY(bar->waitForJobs(1));
        QVERIFY(ticketText(bar->lastJob()).contains(QStringLiteral("STORNO")));
        QCOMPARE(productLines(bar->lastJob()), QStringList{QStringLiteral("1x Zwickl 0,5 l")});
        if (split)
            waitFor([&] { return openOverlay<SplitDialog>() != nullptr; }, "the split dialog");
        else
            waitFor([&] { return openOverlay<TransferDialog>() != nullptr; }, "the seat picker");
        QVERIFY(screen()->controller().pendingCancellations().empty());
        f->harness().settle(50);
        f->harness().save(split ? QStringLiteral("order_cart_split_dialog") : QStringLiteral("order_cart_transfer_picker"));
    }

    // On a special seat the pay button reads "Abschließen": the goods are
    // booked as a special order, the seat is cleared and the till goes back
    // to the table map.
    void aSpecialSeatBooksInsteadOfPaying()
    {
        std::vector<Json> bookings;
        f->backend.route("POST", "/api/pos/special-order", [&](const Request& r) {
            bookings.push_back(*r.json());
            return Response::json(Json{{"success", true}});
        });
        openOrderScreen(*f, QStringLiteral("special-eigenverbrauch-wien"));
        waitFor([&] { return !screen()->catalogPane()->tiles()->productIds().isEmpty(); }, "the tiles");
        waitFor([&] { return screen()->controller().canEdit(); }, "the seat's cart");
        QCOMPARE(f->find<QAbstractButton>(QStringLiteral("cartPay"))->text(), QStringLiteral("Abschließen"));
        tapTile(p("leberknoedelsuppe"));
        waitFor([&] { return screen()->controller().cartItemCount() == 1; }, "the soup");
        waitFor([&] { return !screen()->controller().isSaveChainBusy(); }, "the write");

        f->tap(QStringLiteral("cartPay"));
        f->waitForLocation(routes::map(QStringLiteral("wien")));
        QCOMPARE(bookings.size(), size_t(1));
        QCOMPARE(bookings[0]["type"], Json("eigenverbrauch"));
        QCOMPARE(bookings[0]["items"][0]["productName"], Json("Leberknödelsuppe"));
        QCOMPARE(bookings[0]["items"][0]["tax"], Json(10.0));
        QCOMPARE(kitchen->connectionCount() + bar->connectionCount(), 0);  // no tickets for a special booking
    }

    // The cart as the waiter sees it, wide and narrow, light and dark, with
    // the sheet open in the narrow layout.
    void looks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(1280, 800), QSize(800, 600), QSize(700, 900)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light")))
                    << size << dark;
    }
    void looks()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        Json beer = storedLine(p("zwickl"), 3, 5.2);
        beer["productName"] = "Zwickl 0,5 l";
        beer["tax"] = 20;
        beer["printedQuantity"] = 2;
        f->backend.carts().addCart("/seat/12", "wien", Json::array({beer}));
        usePrinters();
        open(size);
        f->setDark(dark);
        orderSoupAndCola();
        const QString name = QStringLiteral("order_cart_%1x%2_").arg(size.width()).arg(size.height()) + (dark ? "dark" : "light");
        f->harness().settle(50);
        f->harness().save(name);
        auto* bar = f->find<QWidget>(QStringLiteral("orderActionBar"));
        if (!bar || !bar->isVisible())
            return;
        QWidget* summary = f->find<QWidget>(QStringLiteral("cartSummary"));
        QTest::mouseClick(summary->parentWidget(), Qt::LeftButton, {}, summary->geometry().center());
        waitFor([&] { return f->harness().widget()->window()->findChild<QWidget*>(QStringLiteral("cartSheet")); }, "the sheet");
        f->harness().settle(400);
        auto* sheet = f->harness().widget()->window()->findChild<BottomSheet*>(QStringLiteral("cartSheet"));
        QCOMPARE(sheet->sheet()->height(), int(size.height() * 0.7));  // it opens at 70 % of the window
        f->harness().save(name + QStringLiteral("_sheet"));
    }
};

VPOS_TEST_MAIN(OrderScreenCartTest)
#include "test_order_screen_cart.moc"
