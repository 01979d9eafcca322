// Moving a table from the order screen against the fake back end: the whole
// cart to a free and to a taken table, a refused transfer, a split by taps
// paid through the checkout's hand-over, two splits in a row from one table,
// and a cart that changes while the split dialog is open.
#include "core/providers/map_provider.h"
#include "core/routing/routes.h"
#include "features/map/presentation/transfer_dialog.h"
#include "features/order/presentation/order_screen.h"
#include "features/order/presentation/split_dialog.h"
#include "features/order/presentation/table_moves_flow.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

#include "order_test_bed.h"
#include "order_ui_bed.h"
#include "task_probe.h"
#include "test_main.h"
#include "ui_fixture.h"

#include <QLabel>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

Json tableLines()
{
    Json soup = storedLine("soup", 3, 4.0);
    soup["productName"] = "Suppe";
    soup["printedQuantity"] = 2;
    soup["sides"] = Json::array({{{"id", "s1"}, {"name", "Brot"}, {"price", 0.5}}});
    Json beer = storedLine("beer", 2, 4.2);
    beer["productName"] = "Zwickl";
    return Json::array({soup, beer});
}

// Takes the bare key and stores the full id, so "12" becomes "/seat/12"; the route uses the bare
// form, the cart store and the picker the full one.
Json seat(const char* key, const char* name, const char* section = "/section/1")
{
    return Json{{"id", std::string("/seat/") + key}, {"name", name}, {"active", true}, {"section", section}};
}

// Adds up quantities, not lines. A seat without an open cart gives 0, the same as an open cart
// with no lines, so a test that cares about the difference asks openCartOfSeat() itself.
int unitsAt(const backend::CartStore& store, const char* seatId)
{
    int units = 0;
    if (const auto cart = store.openCartOfSeat(QString::fromLatin1(seatId)))
        for (const Json& line : cart->at("items"))
            units += line.at("quantity").get<int>();
    return units;
}

}  // namespace

// The fixture owns the back end, the router and the window, and is built anew for each test and
// each data row. The helpers look up the page and its parts on every call, because a move can
// navigate away and a pointer kept from before would then belong to a page that is no longer
// shown.
class TableMovesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiFixture> f;

    // Null when the current page is not an order screen; cleanup() relies on that. controller()
    // and moves() use the result unchecked, so call them only while the order screen is shown.
    OrderScreen* screen() const { return qobject_cast<OrderScreen*>(f->page()); }
    SeatSession& controller() const { return screen()->controller(); }
    TableMovesFlow* moves() const { return screen()->tableMoves(); }
    QWidget* window() const { return f->page()->window(); }
    // Hidden widgets are skipped, so a dialog that has been closed but still hangs in the window's
    // tree is not mistaken for the one now open. Null when none is visible.
    template <class T>
    T* overlay() const
    {
        for (T* w : window()->findChildren<T*>())
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // The dialog is looked up again after settling, so the caller gets the one that is visible
    // then, not one seen while the window was still changing.
    template <class T>
    T* waitForOverlay(const char* what)
    {
        waitFor([&] { return overlay<T>() != nullptr; }, what);
        f->harness().settle(50);
        return overlay<T>();
    }
    // Joins the text of every label in the current bar with spaces, or gives an empty string when
    // no bar is shown. The tests that compare with == therefore pin the whole text of the bar.
    QString notice() const
    {
        SnackBarWidget* bar = SnackBarHost::of(window())->current();
        if (!bar)
            return {};
        QStringList texts;
        for (auto* label : bar->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(QLatin1Char(' '));
    }
    // The order matters: sign in, have the map loaded, then go to the seat. The last wait needs
    // both an editable cart and a loaded seat, since the location alone changes before the
    // controller is known to be ready for a move.
    void openSeat(QSize size = QSize(1280, 800))
    {
        f->start(size);
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        f->harness().settle(50);
        // The map is read once, as the table map would have.
        waitFor([&] { return f->container().read(mapDataProvider(QStringLiteral("wien"))).hasValue(); }, "the map");
        f->router()->go(routes::order(QStringLiteral("wien"), QStringLiteral("12")));
        f->waitForLocation(QStringLiteral("/order/wien/12"));
        waitFor([&] { return screen() && controller().canEdit() && controller().seat(); }, "the seat's cart");
    }
    // The group is shown first so that the seat's cell is laid out when it is asked for.
    // seatCell() returns the grid and fills in the cell's rectangle inside it, so the click goes
    // to the grid at the centre of that cell. A failed check returns from this helper only; the
    // calling test goes on.
    void pick(TransferDialog* picker, const QString& group, const QString& seatId)
    {
        picker->showGroup(group);
        f->harness().settle(20);
        QRect cell;
        QWidget* grid = picker->seatCell(seatId, &cell);
        QVERIFY2(grid, qPrintable(seatId));
        QTest::mouseClick(grid, Qt::LeftButton, {}, cell.center());
    }
    // Cards are found by name and position in their list, as in "remainingLine-0". Several widgets
    // can carry one name, so the last visible one is taken, and the search runs anew for each tap
    // because a tap changes both lists.
    void tapCard(SplitDialog* dialog, const QString& name)
    {
        QWidget* card = nullptr;
        for (QWidget* w : dialog->findChildren<QWidget*>(name))
            if (w->isVisible())
                card = w;
        QVERIFY2(card, qPrintable(name));
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        f->harness().settle(10);
    }

private Q_SLOTS:
    // Seat 12 starts with the five units of tableLines(). The app's data and the fake back end
    // share one cart store, so what a move writes is what the screen reads back. Carts for other
    // seats are added by the test itself, before openSeat().
    void init()
    {
        f = std::make_unique<UiFixture>();
        f->setUser(Json::array({UiFixture::branch("wien", "Wien")}));
        f->setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
        f->data.cartStore = &f->backend.carts();
        f->data.mapData["wien"] = Json{
            {"branch", {{"id", "/branch/wien"}, {"name", "Wien"}}},
            {"sections", Json::array({{{"id", "/section/1"}, {"name", "Gastraum"}}, {{"id", "/section/2"}, {"name", "Bar"}}})},
            {"seats", Json::array({seat("12", "Tisch 12"), seat("13", "Tisch 13"), seat("14", "Tisch 14"),
                                   seat("b1", "Bar 1", "/section/2"), seat("customer-4", "Firma Huber", "/section/9")})},
            {"carts", Json::array()}};
        f->backend.carts().addCart("/seat/12", "wien", tableLines());
    }
    void cleanup()
    {
        // A test may end on the map or the checkout, so the order screen is closed only if it is
        // still the current page, and before the fixture under it goes.
        if (f && f->router() && screen())
            closeOrderScreen(*f);
        f.reset();
    }

    void transfer_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::newRow("to a free table") << false;
        QTest::newRow("to a taken table") << true;
    }
    void transfer()
    {
        QFETCH(bool, taken);
        // Put in place before openSeat() reads the map, so the picker can know the table is taken.
        if (taken)
            f->backend.carts().addCart("/seat/13", "wien", Json::array({storedLine("tea", 1, 3.0)}));
        openSeat();
        moves()->showTransferDialog();
        auto* picker = waitForOverlay<TransferDialog>("the picker");
        // Its own table and the customer's seat are not offered; the picker marks the taken table.
        QCOMPARE(picker->shownSeatIds(QStringLiteral("Gastraum")), (std::vector<QString>{"/seat/13", "/seat/14"}));
        QCOMPARE(picker->shownSeatIds(QStringLiteral("Bar")), (std::vector<QString>{"/seat/b1"}));
        if (!taken)
            f->harness().save(QStringLiteral("order_transfer_picker"));
        pick(picker, QStringLiteral("Gastraum"), QStringLiteral("/seat/13"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        QVERIFY(!f->backend.carts().openCartOfSeat("/seat/12"));
        // The five moved units join the one tea already there, 5 + 1 = 6; a free table ends with
        // just the 5. The message further down counts the moved units only, so it says 5 in both
        // rows.
        QCOMPARE(unitsAt(f->backend.carts(), "/seat/13"), taken ? 6 : 5);
        // The request is expected to name the user, /user/7, and not the /staff/1 given to
        // signInTo().
        QCOMPARE(f->backend.requestsTo("/api/pos/cart-operations").back().json()->at("staffId"), Json("/user/7"));
        waitFor([&] { return notice() == QLatin1String("5 Artikel zu Tisch 13 umgebucht"); }, "the message");
    }

    // A refusal is shown; the screen keeps its lines and takes the next move.
    void refusedTransfer()
    {
        // This route answers in place of the fake back end's own handling, so the cart store is
        // never touched and seat 12 must still hold its 5 units at the end.
        f->backend.route("POST", "/api/pos/cart-operations", Response::error(409, "Zieltisch gesperrt"));
        openSeat();
        // Skips the picker and starts the move directly; the name is passed along with the id.
        moves()->executeTransfer(QStringLiteral("/seat/14"), QStringLiteral("Tisch 14"));
        waitFor([&] { return notice().startsWith(QStringLiteral("Fehler beim Umbuchen: ")); }, "the refusal");
        QCOMPARE(f->location(), QStringLiteral("/order/wien/12"));
        QCOMPARE(controller().cartItemCount(), 5);
        // The moving flag has to be cleared after a failure too, or the screen would stay busy.
        QVERIFY(!controller().isMovingItems());
        QCOMPARE(unitsAt(f->backend.carts(), "/seat/12"), 5);
    }

    // Units chosen by taps, paid at once: the checkout opens in split mode
    // and reads the hand-over, which then is gone.
    void splitByTapsAndPay()
    {
        openSeat();
        moves()->showSplitDialog();
        auto* dialog = waitForOverlay<SplitDialog>("the split dialog");
        QVERIFY(!dialog->payButton()->isEnabled());
        QVERIFY(!dialog->moveButton()->isEnabled());
        QCOMPARE(dialog->splitCards(), QStringList());
        // Two taps on the soup and one on the beer choose 2 × 4.50 + 4.20 = 13.20 and leave 4.50 +
        // 2 × 4.20 − 4.20 = 8.70, together the cart's 21.90. The bread's price counts for each
        // soup.
        tapCard(dialog, QStringLiteral("remainingLine-0"));
        tapCard(dialog, QStringLiteral("remainingLine-0"));
        tapCard(dialog, QStringLiteral("remainingLine-1"));
        QCOMPARE(dialog->remainingCards(), (QStringList{"1|Suppe", "1|Zwickl"}));
        QCOMPARE(dialog->splitCards(), (QStringList{"2|Suppe", "1|Zwickl"}));
        QCOMPARE(f->find<QLabel>(QStringLiteral("splitAmount")), nullptr);  // the dialog lies over the page
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("splitAmount"))->text(), QStringLiteral("€13,20"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("splitRemainingAmount"))->text(), QStringLiteral("€8,70"));
        tapCard(dialog, QStringLiteral("splitLine-1"));  // the beer goes back
        QCOMPARE(dialog->splitCards(), (QStringList{"2|Suppe"}));
        QVERIFY(dialog->payButton()->isEnabled() && dialog->moveButton()->isEnabled());
        f->harness().save(QStringLiteral("order_split_wide"));

        QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
        f->waitForLocation(QStringLiteral("/checkout/wien/7/1/12?split=true"));
        // The preference key is built from the branch and the bare seat key, and a missing entry
        // reads as false here.
        waitFor([&] { return !f->platform.preferences().getString("split_cart_wien_12"); }, "the checkout to read the hand-over");
        // The table's lines stay as they were.
        QCOMPARE(unitsAt(f->backend.carts(), "/seat/12"), 5);
    }

    void narrowSplitDialog()
    {
        // At 480 pixels the dialog shows its two lists as tabs. The remaining lines come first,
        // which is why the beer can be tapped before any tab is chosen, and the other tab's label
        // counts the chosen units.
        openSeat(QSize(480, 800));
        moves()->showSplitDialog();
        auto* dialog = waitForOverlay<SplitDialog>("the split dialog");
        QVERIFY(dialog->isNarrow());
        tapCard(dialog, QStringLiteral("remainingLine-1"));
        QCOMPARE(dialog->findChild<QAbstractButton*>(QStringLiteral("splitTabSplit"))->text(), QStringLiteral("Split (1)"));
        f->harness().save(QStringLiteral("order_split_narrow"));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("splitTabSplit")), Qt::LeftButton);
        f->harness().settle(30);
        f->harness().save(QStringLiteral("order_split_narrow_split_tab"));
        dialog->done(SplitDialog::Cancelled);
    }

    // Two moves in a row from one table: the second carries the cart's new
    // version, so the back end moves it too and no line is lost.
    void splitTwiceInARow()
    {
        openSeat();
        for (int round = 1; round <= 2; ++round) {
            moves()->showSplitDialog();
            auto* dialog = waitForOverlay<SplitDialog>("the split dialog");
            tapCard(dialog, QStringLiteral("remainingLine-0"));
            QTest::mouseClick(dialog->moveButton(), Qt::LeftButton);
            auto* picker = waitForOverlay<TransferDialog>("the picker");
            pick(picker, QStringLiteral("Gastraum"), QStringLiteral("/seat/14"));
            // Waits for the message and for the end of the move, so the next round does not start
            // while the first is still running.
            waitFor([&] { return notice() == QStringLiteral("1 Artikel zu Tisch 14 verschoben") && !controller().isMovingItems(); },
                    "the split");
            QCOMPARE(unitsAt(f->backend.carts(), "/seat/14"), round);
            QCOMPARE(unitsAt(f->backend.carts(), "/seat/12"), 5 - round);
            QCOMPARE(controller().cartItemCount(), 5 - round);
            // Both rounds end with the same message, so a bar left from the first could satisfy
            // the second round's wait too early.
            SnackBarHost::of(window())->clear();
        }
        const auto posts = f->backend.requestsTo("/api/pos/cart-operations");
        QCOMPARE(posts.size(), std::size_t(2));
        // Each move needs its own key; with a shared one the second would count as a repeat of the
        // first.
        QVERIFY(posts[0].json()->at("idempotencyKey") != posts[1].json()->at("idempotencyKey"));
        // The soup keeps one unit, printed, at the table.
        const Json soup = f->backend.carts().openCartOfSeat("/seat/12")->at("items").at(0);
        // The printed count never exceeds the units left: 3 with 2 printed becomes 2 with 2, then
        // 1 with 1.
        QCOMPARE(soup.at("quantity"), Json(1));
        QCOMPARE(soup.at("printedQuantity"), Json(1));
    }

    // Another till changes the table while the dialog is open: the dialog says
    // so and keeps only the choices whose lines are still there unchanged.
    void cartChangesUnderTheDialog()
    {
        openSeat();
        moves()->showSplitDialog();
        auto* dialog = waitForOverlay<SplitDialog>("the split dialog");
        tapCard(dialog, QStringLiteral("remainingLine-0"));
        tapCard(dialog, QStringLiteral("remainingLine-1"));

        // The beer is raised elsewhere; the soup stays as it was.
        Json lines = f->backend.carts().openCartOfSeat("/seat/12")->at("items");
        // With the soup's 3 this makes the 7 units awaited below.
        lines[1]["quantity"] = 4;
        const QString cartId = QString::fromStdString(f->backend.carts().openCartOfSeat("/seat/12")->at("id").get<std::string>());
        f->backend.carts().writeCart(cartId, lines);
        f->platform.clock().advance(4s);  // past the quiet time after the screen's own write
        // The task is only started here; the wait that follows lets it run to its end.
        startTask(controller().syncCartFromBackend());
        waitFor([&] { return controller().cartItemCount() == 7; }, "the other till's change");
        f->harness().settle(20);
        QVERIFY(dialog->tableChanged());
        const auto notices = dialog->findChildren<QLabel*>(QStringLiteral("splitTableChanged"));
        // More than one label can carry this name, and one visible is enough.
        QVERIFY(std::any_of(notices.begin(), notices.end(), [](QLabel* l) { return l->isVisible(); }));
        // The beer's choice is dropped because its line changed, so all 4 beers are back among the
        // remaining lines. The soup's choice survives, leaving 2 of 3.
        QCOMPARE(dialog->splitCards(), (QStringList{"1|Suppe"}));
        QCOMPARE(dialog->remainingCards(), (QStringList{"2|Suppe", "4|Zwickl"}));
        f->harness().save(QStringLiteral("order_split_changed"));
        dialog->done(SplitDialog::Cancelled);
    }
};

VPOS_TEST_MAIN(TableMovesTest)
#include "test_table_moves.moc"
