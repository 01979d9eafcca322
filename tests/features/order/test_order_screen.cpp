// The order screen on the till: its lines in the cart panel, the face of a cart that could not
// be loaded, the devices at the seat, the messages, and leaving for the table
// map.
#include "core/error/exceptions.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/pre_order_provider.h"
#include "core/routing/routes.h"
#include "features/order/presentation/order_screen.h"
#include "features/order/widgets/cart_lines_view.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/snackbar_utils.h"

#include "order_test_bed.h"
#include "order_ui_bed.h"
#include "ui_fixture.h"

#include <QLabel>

#include <algorithm>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

Json beerAndSchnitzel()
{
    Json schnitzel = storedLine("schnitzel", 1, 14.9);
    schnitzel["productName"] = "Wiener Schnitzel";
    schnitzel["sides"] = Json::array({{{"id", "s1"}, {"name", "Preiselbeeren"}, {"price", 0.5}}});
    schnitzel["notes"] = "ohne Zitrone";
    Json beer = storedLine("beer", 2, 4.2);
    beer["productName"] = "Zwickl 0,5";
    return Json::array({schnitzel, beer});
}

}  // namespace

class OrderScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiFixture> f;
    std::vector<QPointer<SeatSession>> m_closed;

    OrderScreen* screen() const { return qobject_cast<OrderScreen*>(f->page()); }
    QString textOf(const char* name) const
    {
        auto* l = f->find<QLabel>(QLatin1String(name));
        return l ? l->text() : QString();
    }
    // The cart panel's cards from top to bottom, each as the texts it shows.
    QStringList shownLines() const
    {
        QStringList lines;
        auto* panel = f->find<QWidget>(QStringLiteral("orderCartPanel"));
        auto* view = panel ? panel->findChild<CartLinesView*>() : nullptr;
        for (int i = 0; view && i < view->cardCount(); ++i)
            lines << view->cardTexts(i).join(QStringLiteral(" · "));
        return lines;
    }
    // Signed in at branch "wien" as Anna; the seat "12" is "Tisch 12".
    void openSeat(const QString& seatId = QStringLiteral("12")) { openOrderScreen(*f, seatId); }
    void waitForRequests(const QString& path, int count)
    {
        waitFor([&] { return int(f->backend.requestsTo(path).size()) >= count; }, path + QStringLiteral(" requested"));
    }

private Q_SLOTS:
    void init() { f = orderFixture(); }
    void cleanup()
    {
        if (f)
            closeOrderScreen(*f);
        for (const QPointer<SeatSession>& state : m_closed)
            waitFor([&] { return state.isNull(); }, "a closed order screen's state to go");
        m_closed.clear();
        f.reset();
    }

    void showsTheSeatsLines_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void showsTheSeatsLines()
    {
        QFETCH(bool, dark);
        f->backend.carts().addCart("/seat/12", "wien", beerAndSchnitzel());
        openSeat();
        f->setDark(dark);
        waitFor([&] { return shownLines().size() == 2; }, "the seat's lines");
        QCOMPARE(shownLines()[0], QStringLiteral("Wiener Schnitzel · neu · €14,90 · 1 · Preiselbeeren · €0,50 · ohne Zitrone"));
        QCOMPARE(shownLines()[1], QStringLiteral("Zwickl 0,5 · 2 neu · €4,20 · 2"));
        QCOMPARE(textOf("orderUnits"), QStringLiteral("3"));
        QCOMPARE(textOf("orderTotal"), QStringLiteral("€23,80"));
        waitFor([&] { return textOf("orderTitle") == QLatin1String("Tisch 12"); }, "the seat's name");
        QVERIFY(!f->shown(QStringLiteral("orderPresence")));

        // after the first frame the branch is the current one and its pre-orders are watched
        waitFor([&] { return f->container().read(currentBranchIdProvider) == std::optional<QString>("wien"); },
                "the current branch");
        QVERIFY(f->container().read(preOrderAutoPrintControllerProvider(QStringLiteral("wien")))->isStarted());
        f->harness().save(dark ? QStringLiteral("order_screen_lines_dark") : QStringLiteral("order_screen_lines_light"));
    }

    // A cart that cannot be loaded is shown, with a retry; the screen takes no
    // change until it has loaded.
    void cartThatCannotBeLoaded()
    {
        f->backend.carts().addCart("/seat/12", "wien", beerAndSchnitzel());
        bool down = true;
        f->backend.route("GET", "/api/pos/cart", [&](const Request& r) {
            return down ? Response::error(503, "wartung") : f->backend.carts().getCart(r);
        });
        openSeat();
        f->waitForShown(QStringLiteral("orderLoadFailure"));
        QCOMPARE(textOf("orderLoadFailureText"), QStringLiteral("Warenkorb konnte nicht geladen werden"));
        QVERIFY(!screen()->controller().setCartItems({newLine("tea")}));
        f->harness().save(QStringLiteral("order_screen_load_failure"));

        down = false;
        f->tap(QStringLiteral("orderRetryLoad"));
        waitFor([&] { return shownLines().size() == 2; }, "the lines after the retry");
        QVERIFY(!f->shown(QStringLiteral("orderLoadFailure")));
    }

    // Another device at the seat: the badge, its names, and the dialog.
    void devicesAtTheSeat()
    {
        Json other = {{"seatId", "/seat/12"}, {"clientId", "tablet-2"}, {"staffId", "/staff/9"}, {"staffName", "Max Muster"}};
        backend::Request report;
        report.body = QByteArray::fromStdString(other.dump());
        f->backend.carts().reportPresence(report);
        openSeat();
        f->waitForShown(QStringLiteral("orderPresence"));
        auto* badge = f->find<QAbstractButton>(QStringLiteral("orderPresence"));
        QCOMPARE(badge->text(), QStringLiteral("+1"));
        QCOMPARE(badge->toolTip(), QStringLiteral("Max Muster"));

        f->tap(QStringLiteral("orderPresence"));
        OverlayDialog* dialog = nullptr;
        waitFor([&] { return (dialog = OverlayDialog::topmost(f->harness().widget()->window())) != nullptr; }, "the dialog");
        QStringList texts;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        QCOMPARE(texts, (QStringList{"Aktive Mitarbeiter (2)", "Du", "Anna Berger", "Dieses Gerät", "Max Muster", "Anderes Gerät"}));
        f->harness().save(QStringLiteral("order_screen_devices_dialog"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        waitFor([&] { return OverlayDialog::topmost(f->harness().widget()->window()) == nullptr; }, "the dialog to close");
    }

    // A change another till made first: the server's cart and the orange message.
    void refusedWriteShowsTheMessage()
    {
        const Json cart = f->backend.carts().addCart("/seat/12", "wien", beerAndSchnitzel());
        openSeat();
        waitFor([&] { return shownLines().size() == 2; }, "the seat's lines");
        f->backend.carts().writeCart(QString::fromStdString(cart["id"].get<std::string>()), Json::array({storedLine("pizza")}));
        auto& c = screen()->controller();
        QVERIFY(c.setCartItems(plus(c.cartItems(), newLine("tea"))));
        auto save = startTask(c.saveCart());
        waitFor([&] { return save->done; }, "the write");
        waitFor([&] { return shownLines().size() == 1; }, "the server's lines");
        waitFor([&] { return SnackBarHost::of(f->page())->current() != nullptr; }, "the message");
        QCOMPARE(SnackBarHost::of(f->page())->current()->text(), kConflictText);
        f->harness().save(QStringLiteral("order_screen_conflict"));

        // leaving now writes nothing more and goes to the table map
        f->tap(QStringLiteral("orderBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
    }

    // Back with a change: written first; a write the server refuses keeps the
    // waiter at the table.
    void backWritesFirst()
    {
        const Json cart = f->backend.carts().addCart("/seat/12", "wien", beerAndSchnitzel());
        openSeat();
        waitFor([&] { return shownLines().size() == 2; }, "the seat's lines");
        auto& c = screen()->controller();

        f->backend.carts().writeCart(QString::fromStdString(cart["id"].get<std::string>()), beerAndSchnitzel());
        QVERIFY(c.setCartItems(plus(c.cartItems(), newLine("tea"))));
        f->tap(QStringLiteral("orderBack"));  // its write is refused
        waitFor([&] { return SnackBarHost::of(f->page())->current() != nullptr; }, "the message");
        QTest::qWait(50);
        QCOMPARE(f->location(), QStringLiteral("/order/wien/12"));

        QVERIFY(c.setCartItems(plus(c.cartItems(), newLine("tea"))));
        f->tap(QStringLiteral("orderBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        QCOMPARE(f->backend.carts().openCartOfSeat("12")->at("items").size(), size_t(3));
    }

    // Before an order screen was opened a screen that fails to build shows
    // the start-up's error view; from then on, for the rest of the run, the
    // red area with "ERROR: " and the failure.
    void aScreenThatFailsToBuildAfterAnOrderScreen()
    {
        const ServiceException failure(QStringLiteral("kaputt"));
        const std::unique_ptr<QWidget> before(buildErrorView(failure));
        QCOMPARE(before->objectName(), QStringLiteral("buildErrorView"));

        openSeat();
        QHash<QString, AppRouter::ScreenFactory> screens;
        screens.insert(QString::fromLatin1(routes::names::map),
                       [](const RouteMatch&, QWidget*) -> QWidget* { throw ServiceException(QStringLiteral("kaputt")); });
        AppRouter::setScreenFactories(screens);
        f->router()->go(routes::map(QStringLiteral("wien")));
        f->waitForLocation(QStringLiteral("/map/wien"));
        QCOMPARE(f->page()->objectName(), QStringLiteral("orderBuildError"));
        auto* text = f->page()->findChild<QLabel*>(QStringLiteral("orderBuildErrorText"));
        QVERIFY(text && text->isVisible());
        QCOMPARE(text->text(), QStringLiteral("ERROR: Exception: kaputt"));
        QVERIFY(f->logLines().contains(QStringLiteral("[OrderScreen] ❌❌❌ WIDGET BUILD ERROR: Exception: kaputt")));
        f->harness().save(QStringLiteral("order_build_error"));
    }

    // The screen goes while its requests are still on their way: nothing of
    // it is touched afterwards, and its write still reaches the server.
    void leavingWhileRequestsRun()
    {
        f->backend.carts().addCart("/seat/12", "wien", beerAndSchnitzel());
        f->backend.route("GET", "/api/pos/cart", [&](const Request& r) {
            Response answer = f->backend.carts().getCart(r);
            answer.delayMs = 300;
            return answer;
        });
        openSeat();
        m_closed.push_back(&screen()->controller());
        f->router()->go(routes::map(QStringLiteral("wien")));  // the load, the presence and the seat still running
        f->waitForLocation(QStringLiteral("/map/wien"));
        QTest::qWait(400);

        f->backend.route("GET", "/api/pos/cart", [&](const Request& r) { return f->backend.carts().getCart(r); });
        f->backend.route("PUT", "/api/pos/cart", [&](const Request& r) {
            Response answer = f->backend.carts().updateCart(r);
            answer.delayMs = 200;
            return answer;
        });
        f->router()->go(routes::order(QStringLiteral("wien"), QStringLiteral("12"), QStringLiteral("1")));
        waitFor([&] { return screen() && screen()->controller().canEdit(); }, "the loaded cart");
        auto& c = screen()->controller();
        QVERIFY(c.setCartItems(plus(c.cartItems(), newLine("tea"))));
        startTask(c.saveCart());
        waitForRequests(QStringLiteral("/api/pos/cart"), 3);  // two loads, and the write on its way
        m_closed.push_back(&c);
        f->router()->go(routes::map(QStringLiteral("wien")));
        waitFor([&] { return f->backend.carts().openCartOfSeat("12")->at("items").size() == 3; }, "the write");
    }
};

VPOS_TEST_MAIN(OrderScreenTest)
#include "test_order_screen.moc"
