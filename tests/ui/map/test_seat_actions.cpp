// The seat menu of an occupied table against the fake back end: its amount,
// paying, the booking log, clearing and moving the cart to a free or an
// occupied table, refusals shown in German, one request per seat at a time,
// and a screen left while its transfer runs. What the steps report stays on
// screen for 4 seconds.
#include "features/bonier_protokoll/presentation/bonier_protokoll_screen.h"
#include "features/map/presentation/seat_actions.h"
#include "features/map/presentation/transfer_dialog.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/bottom_sheet.h"

#include "map_lists_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

namespace {

const Seat* seatOf(const MapData& map, const QString& id)
{
    for (const Seat& seat : map.seats)
        if (seat.id == id)
            return &seat;
    return nullptr;
}

}  // namespace

class SeatActionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MapListsFixture> m;
    SeatActions* actions = nullptr;
    int mapLoads = 0;
    std::unique_ptr<QObject> watcher;

    QWidget* window() const { return m->f->page()->window(); }
    template <class T = QWidget>
    T* inWindow(const QString& name) const
    {
        for (T* w : window()->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void tapInWindow(const QString& name)
    {
        waitFor([&] { return inWindow<QAbstractButton>(name) != nullptr; }, QStringLiteral("\"") + name + QStringLiteral("\" shown"));
        QTest::mouseClick(inWindow<QAbstractButton>(name), Qt::LeftButton);
    }
    TransferDialog* openTransfer(const QString& seatId)
    {
        const MapData map = m->map();
        actions->showTransferDialog(*seatOf(map, seatId), map);
        waitFor([&] { return inWindow<TransferDialog>(QStringLiteral("transferDialog")) != nullptr; }, QStringLiteral("the picker"));
        m->f->harness().settle(50);
        return inWindow<TransferDialog>(QStringLiteral("transferDialog"));
    }
    void pick(TransferDialog* dialog, const QString& group, const QString& seatId)
    {
        dialog->showGroup(group);
        m->f->harness().settle(20);
        QRect cell;
        QWidget* grid = dialog->seatCell(seatId, &cell);
        QVERIFY2(grid, qPrintable(seatId));
        QTest::mouseClick(grid, Qt::LeftButton, {}, cell.center());
    }
    Json cartAt(const QString& seatId) const { return m->f->backend.carts().openCartOfSeat(seatId).value_or(Json()); }

private Q_SLOTS:
    void init()
    {
        m = std::make_unique<MapListsFixture>();
        m->f->backend.carts().addCart("/seat/t1", "/branch/wien",
                                      Json::array({MapListsFixture::line("Bier", 3, 2.5), MapListsFixture::line("Brot", 1, 1.25)}));
        m->f->backend.carts().addCart("/seat/b1", "/branch/wien", Json::array({MapListsFixture::line("Wein", 1, 4.0)}));
        m->start();
        actions = new SeatActions(QStringLiteral("wien"), m->f->page());
        // Count the map's loads: the actions reload it after a change.
        mapLoads = 0;
        watcher = std::make_unique<QObject>();
        m->f->container().watch(mapDataProvider(QStringLiteral("wien")), watcher.get(),
                                [this](const state::AsyncValue<MapData>& v) {
                                    if (v.hasValue() && !v.isLoading())
                                        ++mapLoads;
                                });
        waitFor([&] { return mapLoads > 0; }, QStringLiteral("the first map"));
    }
    void cleanup()
    {
        watcher.reset();
        m.reset();
    }

    // The header and the pay entry show the open cart's amount with two
    // decimals and a point; "Bezahlen" goes to the seat's checkout.
    void menuShowsTheAmountAndPays()
    {
        const MapData map = m->map();
        actions->showSeatContextMenu(*seatOf(map, "/seat/t1"), map);
        waitFor([&] { return inWindow(QStringLiteral("seatMenuPay")) != nullptr; }, QStringLiteral("the seat menu"));
        m->f->harness().settle(250);
        QVERIFY(labelTexts(inWindow(QStringLiteral("seatMenu"))).contains(QStringLiteral("€ 8.75")));
        QCOMPARE(inWindow<QAbstractButton>(QStringLiteral("seatMenuPay"))->text(), QStringLiteral("Bezahlen (€ 8.75)"));
        m->f->harness().save(QStringLiteral("seat_menu_light"));
        m->f->setDark(true);
        m->f->harness().settle(50);
        m->f->harness().save(QStringLiteral("seat_menu_dark"));
        tapInWindow(QStringLiteral("seatMenuPay"));
        m->f->waitForLocation(QStringLiteral("/checkout/wien/user/t1/t1"));
    }

    // The booking log opens as a page of its own over the map, for the seat
    // as the map holds it, and its back button returns to the map.
    void menuOpensTheBookingLog()
    {
        const MapData map = m->map();
        actions->showSeatContextMenu(*seatOf(map, "/seat/t1"), map);
        tapInWindow(QStringLiteral("seatMenuBookingLog"));
        waitFor([&] { return qobject_cast<BonierProtokollScreen*>(m->f->page()) != nullptr; }, QStringLiteral("the booking log"));
        auto* log = qobject_cast<BonierProtokollScreen*>(m->f->page());
        QCOMPARE(log->seatId(), QStringLiteral("/seat/t1"));
        QCOMPARE(log->seatName(), QStringLiteral("T1"));
        QCOMPARE(log->branchId(), QStringLiteral("wien"));
        QCOMPARE(m->f->location(), QStringLiteral("/map/wien"));
        waitFor([&] { return !log->isLoading(); }, QStringLiteral("the log loaded"));
        m->f->tap(QStringLiteral("bonierBack"));
        waitFor([&] { return m->f->router()->depth() == 1; }, QStringLiteral("back on the map"));
        QCOMPARE(m->f->location(), QStringLiteral("/map/wien"));
    }

    // Moving to a free table moves the cart; moving to an occupied one joins
    // the lines there. The request carries the cart's current version as its
    // key, the branch as the route has it and the serving member.
    void transfers_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("targetLines");
        QTest::newRow("to a free table") << "Stube" << "/seat/t3" << 2;
        QTest::newRow("to an occupied table") << "Bar" << "/seat/b1" << 3;
    }
    void transfers()
    {
        QFETCH(QString, group);
        QFETCH(QString, target);
        QFETCH(int, targetLines);
        const Json source = cartAt("/seat/t1");
        TransferDialog* dialog = openTransfer("/seat/t1");
        QVERIFY(dialog);
        const int loadsBefore = mapLoads;
        pick(dialog, group, target);
        m->waitForToast(QStringLiteral("wurde auf"));
        QCOMPARE(m->toast(), QStringLiteral("Tisch T1 wurde auf %1 umgebucht").arg(target == "/seat/t3" ? "T3" : "B1"));
        QCOMPARE(m->toastMs(), 4000);
        QVERIFY(cartAt("/seat/t1").is_null());
        QCOMPARE(int(cartAt(target).at("items").size()), targetLines);
        const Json body = *m->f->backend.requestsTo("/api/pos/cart-operations").back().json();
        QCOMPARE(body.at("operation"), "transfer");
        QCOMPARE(body.at("branchId"), "wien");
        QCOMPARE(body.at("sourceSeatId"), "/seat/t1");
        QCOMPARE(body.at("targetSeatId"), target.toStdString());
        QCOMPARE(body.at("staffId"), "/staff/1");
        QCOMPARE(body.at("idempotencyKey").get<std::string>(),
                 source.at("id").get<std::string>() + "_" + source.at("updatedAt").get<std::string>());
        waitFor([&] { return mapLoads > loadsBefore; }, QStringLiteral("the map reloaded"));
    }

    // A refusal names what went wrong in German; nothing is reloaded.
    void refusedTransferIsShown_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("409") << 409 << "Fehler beim Umbuchen: Ein Fehler ist aufgetreten (Code: 409).";
        QTest::newRow("400") << 400 << "Fehler beim Umbuchen: Die gesendeten Daten sind ungültig.";
    }
    void refusedTransferIsShown()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        m->f->backend.route("POST", "/api/pos/cart-operations", Response::error(status, "Warenkorb wurde geändert"));
        TransferDialog* dialog = openTransfer("/seat/t1");
        const int loadsBefore = mapLoads;
        pick(dialog, "Stube", "/seat/t2");
        m->waitForToast(QStringLiteral("Fehler beim Umbuchen"));
        QCOMPARE(m->toast(), shown);
        QCOMPARE(m->toastMs(), 4000);
        QVERIFY(!cartAt("/seat/t1").is_null());
        m->f->harness().settle(100);
        QCOMPARE(mapLoads, loadsBefore);
        QVERIFY(!actions->isBusy("/seat/t1"));  // the next try is taken
    }

    // The cart cannot be read again: no transfer is sent.
    void unreadableCartSendsNoTransfer()
    {
        m->f->backend.route("GET", "/api/pos/cart", Response::error(500, "kaputt"));
        const MapData map = m->map();
        actions->transferCart(*seatOf(map, "/seat/t1"), *seatOf(map, "/seat/t2"), map.carts.front());
        m->waitForToast(QStringLiteral("Fehler beim Umbuchen"));
        QCOMPARE(m->requestsTo("/api/pos/cart-operations"), 0);
    }

    void onlyTheSourceIsActive()
    {
        Json& data = m->f->data.mapData["wien"];
        for (Json& seat : data["seats"])
            seat["active"] = seat.at("id") == "/seat/t1";
        const MapData map = m->map();
        actions->showTransferDialog(*seatOf(map, "/seat/t1"), map);
        m->waitForToast(QStringLiteral("Keine Tische verfügbar"));
        QCOMPARE(m->toastMs(), 4000);
        QVERIFY(!inWindow(QStringLiteral("transferDialog")));
    }

    // Clearing asks first; "Löschen" clears the seat by its full id, a tap
    // beside the dialog does nothing.
    void clearing()
    {
        const MapData map = m->map();
        actions->confirmDeleteCart(*seatOf(map, "/seat/t1"));
        waitFor([&] { return inWindow(QStringLiteral("clearSeatConfirm")) != nullptr; }, QStringLiteral("the question"));
        QVERIFY(labelTexts(inWindow(QStringLiteral("clearSeatDialog")))
                    .contains(QStringLiteral("Möchtest du den Warenkorb von Tisch T1 wirklich löschen?")));
        m->f->harness().settle(50);
        m->f->harness().save(QStringLiteral("clear_seat_dialog"));
        QTest::mouseClick(inWindow(QStringLiteral("clearSeatDialog")), Qt::LeftButton, {}, QPoint(5, 5));
        waitFor([&] { return !inWindow(QStringLiteral("clearSeatDialog")); }, QStringLiteral("the dialog closed"));
        QCOMPARE(m->requestsTo("/api/pos/cart/clear-seat"), 0);

        const int loadsBefore = mapLoads;
        actions->confirmDeleteCart(*seatOf(map, "/seat/t1"));
        tapInWindow(QStringLiteral("clearSeatConfirm"));
        m->waitForToast(QStringLiteral("Warenkorb von Tisch T1 wurde gelöscht"));
        QCOMPARE(m->toastMs(), 4000);
        QCOMPARE(m->f->backend.requestsTo("/api/pos/cart/clear-seat").front().json()->at("seatId"), "/seat/t1");
        QVERIFY(cartAt("/seat/t1").is_null());
        waitFor([&] { return mapLoads > loadsBefore; }, QStringLiteral("the map reloaded"));
    }

    void failedClearingIsShown()
    {
        m->f->backend.route("POST", "/api/pos/cart/clear-seat", Response::error(500, "kaputt"));
        const MapData map = m->map();
        actions->deleteCart(*seatOf(map, "/seat/t1"));
        m->waitForToast(QStringLiteral("Fehler beim Löschen: "));
        QCOMPARE(m->toastMs(), 4000);
        QVERIFY(!cartAt("/seat/t1").is_null());
    }

    // While a request for a seat runs, a second clearing or a transfer of that
    // seat is refused with a message and never sent.
    void oneRequestPerSeat()
    {
        m->f->backend.route("POST", "/api/pos/cart/clear-seat", [this](const Request& r) {
            Response answer = m->f->backend.carts().clearSeat(r);
            answer.delayMs = 400;
            return answer;
        });
        const MapData map = m->map();
        const Seat& t1 = *seatOf(map, "/seat/t1");
        actions->deleteCart(t1);
        QVERIFY(actions->isBusy("t1"));
        actions->deleteCart(t1);
        QCOMPARE(m->toast(), QStringLiteral("Für Tisch T1 läuft bereits eine Anfrage. Bitte warten."));
        actions->transferCart(*seatOf(map, "/seat/b1"), t1, map.carts.back());
        QCOMPARE(m->toast(), QStringLiteral("Für Tisch T1 läuft bereits eine Anfrage. Bitte warten."));
        m->waitForToast(QStringLiteral("wurde gelöscht"));
        QCOMPARE(m->requestsTo("/api/pos/cart/clear-seat"), 1);
        QCOMPARE(m->requestsTo("/api/pos/cart-operations"), 0);
        QVERIFY(!actions->isBusy("/seat/t1"));
    }

    // The waiter leaves the map while the transfer runs: the back end moves
    // the cart, the till shows nothing and reloads nothing.
    void leavingWhileATransferRuns()
    {
        m->f->backend.route("POST", "/api/pos/cart-operations", [this](const Request& r) {
            Response answer = m->f->backend.carts().cartOperation(r);
            // Long enough for the waiter to be gone before it comes, on a
            // loaded machine too.
            answer.delayMs = 1500;
            return answer;
        });
        const MapData map = m->map();
        actions->transferCart(*seatOf(map, "/seat/t1"), *seatOf(map, "/seat/t3"), map.carts.front());
        m->waitForRequests(QStringLiteral("/api/pos/cart-operations"), 1);
        m->f->router()->go(QStringLiteral("/orders/wien"));
        m->f->waitForLocation(QStringLiteral("/orders/wien"));
        waitFor([&] { return !cartAt("/seat/t3").is_null(); }, QStringLiteral("the cart at T3"));
        m->f->harness().settle(400);
        QVERIFY(!m->toast().contains(QStringLiteral("umgebucht")));
    }
};

VPOS_TEST_MAIN(SeatActionsTest)
#include "test_seat_actions.moc"
