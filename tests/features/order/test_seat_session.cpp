#include "core/providers/pos_settings_provider.h"
#include "core/providers/pre_order_provider.h"

#include "master_data_routes.h"
#include "order_test_bed.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

QString textOf(const Json& value, const char* key)
{
    return value.contains(key) && value[key].is_string() ? QString::fromStdString(value[key].get<std::string>()) : QString();
}

// The bodies of the cart saves the back end received, in order.
std::vector<Json> saves(FakeBackend& backend)
{
    std::vector<Json> bodies;
    for (const Request& r : backend.requests())
        if (r.method == "PUT" && r.path == QLatin1String("/api/pos/cart"))
            bodies.push_back(*r.json());
    return bodies;
}

int requestCount(FakeBackend& backend, const QByteArray& method, const QString& path)
{
    int n = 0;
    for (const Request& r : backend.requests())
        n += r.method == method && r.path == path;
    return n;
}

// The newest call of that kind waiting at (or answered behind) the gate.
std::shared_ptr<GatedCall> lastCall(const GatedCartBackend& gate, const QString& what)
{
    std::shared_ptr<GatedCall> found;
    for (const auto& call : gate.pending())
        if (call->what == what)
            found = call;
    return found;
}

// Opens the seat on both tills and waits until each re-reads the cart every
// second (each has seen the other at the seat).
bool bothPolling(OrderTestBed& bed, Till& a, Till& b)
{
    a.c().start();
    b.c().start();
    if (!OrderTestBed::waitForLoad(a) || !OrderTestBed::waitForLoad(b))
        return false;
    if (!QTest::qWaitFor([&] { return bed.store().clientsAt(a.c().seatId()).size() == 2; }, 5000))
        return false;
    bed.clock().advance(SeatSession::kPresenceInterval);
    return QTest::qWaitFor([&] { return a.c().isPolling() && b.c().isPolling(); }, 5000);
}

template <class E>
bool failsWith(const std::shared_ptr<TaskProbe<void>>& probe)
{
    if (!probe->error)
        return false;
    try {
        std::rethrow_exception(probe->error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

class SeatSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- loading ------------------------------------------------------------

    // The table map passes the seat's key; other callers the full id. Both
    // find the seat's cart, and the lines arrive as the screen's lines.
    void loadsTheSeatsCart_data()
    {
        QTest::addColumn<QString>("seatId");
        QTest::newRow("seat key") << "12";
        QTest::newRow("full id") << "/seat/12";
    }
    void loadsTheSeatsCart()
    {
        QFETCH(QString, seatId);
        OrderTestBed bed;
        Json line = storedLine("cola", 2);
        line["printedQuantity"] = 1;
        const Json cart = bed.store().addCart("/seat/12", "b1", Json::array({line}));
        bed.store().writeCart(QString::fromStdString(cart["id"].get<std::string>()), Json::array({line}));
        Till& till = bed.addTill(seatId);
        QVERIFY(till.c().isLoadingCart());
        QVERIFY(!till.c().canEdit());
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));

        QVERIFY(till.c().canEdit());
        QCOMPARE(productsOf(till.c().cartItems()), QStringList{"cola"});
        QCOMPARE(till.c().cartItems()[0].printedQuantity, std::optional<int>(1));
        QCOMPARE(till.c().cartSnapshot(), till.c().cartItems());
        QCOMPARE(till.c().currentCartId(), std::optional<QString>(QString::fromStdString(cart["id"].get<std::string>())));
        QCOMPARE(till.c().cartUpdatedAt(), std::optional<QString>(textOf(*bed.store().openCartOfSeat("12"), "updatedAt")));
        QVERIFY(!till.c().hasCartChanged());
        QCOMPARE(till.c().cartTotal(), 7.0);
        QCOMPARE(till.c().cartItemCount(), 2);
        QCOMPARE(bed.backend.requestsTo("/api/pos/cart")[0].queryValue("seatId"), QStringLiteral("/seat/12"));
        QVERIFY(saves(bed.backend).empty());  // loading writes nothing
    }

    void emptyOpenCartIsClosedOnce()
    {
        OrderTestBed bed;
        bed.store().addCart("/seat/5", "b1");
        Till& till = bed.addTill("5");
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        QVERIFY(OrderTestBed::waitForSaves(till));
        const auto bodies = saves(bed.backend);
        QCOMPARE(bodies.size(), size_t(1));
        QCOMPARE(textOf(bodies[0], "status"), QStringLiteral("completed"));
        QVERIFY(bodies[0]["items"].empty());
        QVERIFY(bodies[0].contains("expectedUpdatedAt"));
        QVERIFY(!bed.store().openCartOfSeat("5"));
        QVERIFY(bed.logged("[OrderScreen] _loadExistingCart: Cart is empty but still active - marking as completed"));
    }

    // A load that fails is shown and retried; until one succeeds the screen
    // takes no change, so it never makes a second cart for the seat.
    void failedLoadIsRetriedAndBlocksChanges()
    {
        OrderTestBed bed;
        bed.store().addCart("/seat/7", "b1", Json::array({storedLine("wine")}));
        bool down = true;
        bed.backend.route("GET", "/api/pos/cart", [&](const Request& r) {
            return down ? Response::error(500, "kaputt") : bed.store().getCart(r);
        });
        Till& till = bed.addTill("7");
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        QCOMPARE(till.c().cartLoad(), SeatSession::CartLoad::failed);
        QVERIFY(bed.logged("[OrderScreen] ❌ Error loading cart: Exception: Failed to load cart: 500"));

        QVERIFY(!till.c().setCartItems({newLine("beer")}));
        QCOMPARE(till.notices.back().kind, OrderNoticeKind::warning);
        auto save = startTask(till.c().saveCart());
        QTRY_VERIFY(save->done);
        QVERIFY(failsWith<OrderCartException>(save));
        QVERIFY(till.c().cartItems().empty());
        QCOMPARE(requestCount(bed.backend, "POST", "/api/pos/cart"), 0);

        down = false;
        bed.clock().advance(SeatSession::kLoadRetryDelay);  // the retry
        QTRY_VERIFY(till.c().canEdit());
        QCOMPARE(productsOf(till.c().cartItems()), QStringList{"wine"});
        QCOMPARE(requestCount(bed.backend, "GET", "/api/pos/cart"), 2);
    }

    // A load that does not answer in time counts as failed; its late answer
    // never replaces what the screen holds by then.
    void lateLoadIsIgnored()
    {
        OrderTestBed bed;
        bed.store().addCart("/seat/7", "b1", Json::array({storedLine("wine")}));
        Till& till = bed.addTill("7", "/staff/1", {}, /*hold=*/true);
        till.c().start();
        QTRY_VERIFY(lastCall(*till.gate, "getCart"));
        const auto load = lastCall(*till.gate, "getCart");
        bed.clock().advance(SeatSession::kLoadTimeout);
        QCOMPARE(till.c().cartLoad(), SeatSession::CartLoad::failed);

        till.c().retryLoad();
        QVERIFY(till.c().isLoadingCart());
        auto retry = lastCall(*till.gate, "getCart");
        QVERIFY(retry != load);
        QVERIFY(till.gate->send(retry));
        till.gate->handOver(retry);
        QTRY_VERIFY(till.c().canEdit());
        QVERIFY(till.c().setCartItems(plus(till.c().cartItems(), newLine("beer"))));

        QVERIFY(till.gate->send(load));
        till.gate->handOver(load);  // the first, late answer
        QTest::qWait(50);
        QCOMPARE(productsOf(till.c().cartItems()), (QStringList{"wine", "beer"}));
    }

    // A write asked for while the cart loads waits for the load and goes out
    // with the loaded version.
    void saveWaitsForTheLoad()
    {
        OrderTestBed bed;
        bed.store().addCart("/seat/3", "b1", Json::array({storedLine("tea")}));
        const QString version = textOf(*bed.store().openCartOfSeat("3"), "updatedAt");
        Till& till = bed.addTill("3", "/staff/1", {}, true);
        till.c().start();
        auto save = startTask(till.c().saveCart());
        QTRY_VERIFY(!till.gate->pending().empty());
        QVERIFY(!save->done);
        QVERIFY(saves(bed.backend).empty());
        till.gate->setHolding(false);
        QVERIFY(till.gate->flush());
        QTRY_VERIFY(save->done);
        QVERIFY(!save->error);
        const auto bodies = saves(bed.backend);
        QCOMPARE(bodies.size(), size_t(1));
        QCOMPARE(textOf(bodies[0], "expectedUpdatedAt"), version);
    }

    // --- writing --------------------------------------------------------------

    // The first write of a new cart creates it and goes without a version;
    // each later write carries the version the one before it got back, also
    // when two writes are asked for at once.
    void versionChain()
    {
        OrderTestBed bed;
        Till& till = bed.addTill("9");
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        QVERIFY(!till.c().currentCartId());

        QVERIFY(till.c().setCartItems({newLine("soup")}));
        awaitTask(till.c().saveCart());
        QCOMPARE(requestCount(bed.backend, "POST", "/api/pos/cart"), 1);
        const auto create = bed.backend.requestsTo("/api/pos/cart")[1];
        QCOMPARE(QString::fromUtf8(create.body),
                 QStringLiteral(R"({"seatId":"/seat/9","branchId":"b1","staffId":"/staff/1","staffName":"Anna Berger"})"));
        auto bodies = saves(bed.backend);
        QVERIFY(!bodies[0].contains("expectedUpdatedAt"));
        QVERIFY(!bodies[0].contains("status"));
        QCOMPARE(till.c().cartUpdatedAt(), std::optional<QString>(textOf(*bed.store().openCartOfSeat("9"), "updatedAt")));

        // two changes in quick succession: two writes in call order
        QVERIFY(till.c().setCartItems(plus(till.c().cartItems(), newLine("bread"))));
        auto first = startTask(till.c().saveCart());
        QVERIFY(till.c().setCartItems(plus(till.c().cartItems(), newLine("salad"))));
        auto second = startTask(till.c().saveCart(QStringLiteral("checkout")));
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(!first->error && !second->error);  // the second built on the first's version
        bodies = saves(bed.backend);
        QCOMPARE(bodies.size(), size_t(3));
        QCOMPARE(bodies[1]["items"].size(), size_t(2));  // the first had started before the salad came
        QCOMPARE(bodies[2]["items"].size(), size_t(3));
        QCOMPARE(textOf(bodies[2], "status"), QStringLiteral("checkout"));
        QVERIFY(textOf(bodies[2], "expectedUpdatedAt") != textOf(bodies[1], "expectedUpdatedAt"));
        QCOMPARE(bed.serverProducts("9"), (QStringList{"soup", "bread", "salad"}));
        QVERIFY(!till.c().hasUnsavedChanges());
        QVERIFY(till.c().hasCartChanged());  // writes leave the snapshot as loaded
    }

    // A write that fails leaves the lines as they are; the next write takes
    // them, and the failure does not block it.
    void failedWriteDoesNotBlockTheNext()
    {
        OrderTestBed bed;
        bed.store().addCart("/seat/4", "b1", Json::array({storedLine("tea")}));
        int failures = 1;
        bed.backend.route("PUT", "/api/pos/cart", [&](const Request& r) {
            return failures-- > 0 ? Response::error(500, "kaputt") : bed.store().updateCart(r);
        });
        Till& till = bed.addTill("4");
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        QVERIFY(till.c().setCartItems(plus(till.c().cartItems(), newLine("cake"))));
        auto failed = startTask(till.c().saveCart());
        auto next = startTask(till.c().saveCart());
        QTRY_VERIFY(failed->done && next->done);
        QCOMPARE(failed->errorText(), QStringLiteral("Exception: Failed to update cart: 500"));
        QVERIFY(!next->error);
        QCOMPARE(productsOf(till.c().cartItems()), (QStringList{"tea", "cake"}));
        QCOMPARE(bed.serverProducts("4"), (QStringList{"tea", "cake"}));
        QVERIFY(bed.logged("[OrderScreen] ❌ ERROR saving cart: Exception: Failed to update cart: 500"));
    }

    // Without a signed-in user nothing is written, and the caller is told.
    void writeWithoutUserIsAnError()
    {
        OrderTestBed bed;
        Till& till = bed.addTill("2");
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        QVERIFY(till.c().setCartItems({newLine("soup")}));
        till.auth->set(AuthState{});
        auto save = startTask(till.c().saveCart());
        QTRY_VERIFY(save->done);
        QVERIFY(failsWith<OrderCartException>(save));
        QCOMPARE(till.notices.back().text, QStringLiteral("Nicht angemeldet – der Warenkorb wurde nicht gespeichert."));
        QCOMPARE(till.notices.back().kind, OrderNoticeKind::error);
        QCOMPARE(requestCount(bed.backend, "POST", "/api/pos/cart"), 0);
        QVERIFY(saves(bed.backend).empty());
        QVERIFY(till.c().hasUnsavedChanges());  // the line stays for the next write
        QVERIFY(bed.logged("[OrderScreen] ERROR: User is null, cannot save cart"));
    }

    // Removing the last line writes the empty cart as "completed" (or with the
    // given status); adding afterwards writes to the same cart again.
    void emptyingAndRefilling()
    {
        OrderTestBed bed;
        const Json cart = bed.store().addCart("/seat/6", "b1", Json::array({storedLine("beer")}));
        Till& till = bed.addTill("6");
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        awaitTask(till.c().removeFromCart(0));
        auto bodies = saves(bed.backend);
        QCOMPARE(bodies.size(), size_t(1));
        QVERIFY(bodies[0]["items"].empty());
        QCOMPARE(textOf(bodies[0], "status"), QStringLiteral("completed"));
        QVERIFY(!bed.store().openCartOfSeat("6"));
        const QString emptied = *till.c().cartUpdatedAt();

        QVERIFY(till.c().setCartItems({newLine("wine")}));
        awaitTask(till.c().saveCart());
        bodies = saves(bed.backend);
        QCOMPARE(textOf(bodies[1], "cartId"), QString::fromStdString(cart["id"].get<std::string>()));
        QCOMPARE(textOf(bodies[1], "expectedUpdatedAt"), emptied);
        QCOMPARE(bed.serverProducts("6"), QStringList{"wine"});
        QCOMPARE(requestCount(bed.backend, "POST", "/api/pos/cart"), 0);

        QVERIFY(till.c().setCartItems({}));
        awaitTask(till.c().saveCart(QStringLiteral("checkout")));
        QCOMPARE(textOf(saves(bed.backend).back(), "status"), QStringLiteral("checkout"));

        // nothing and no cart: nothing to write
        Till& fresh = bed.addTill("99");
        fresh.c().start();
        QVERIFY(OrderTestBed::waitForLoad(fresh));
        awaitTask(fresh.c().saveCart());
        QCOMPARE(saves(bed.backend).size(), size_t(3));
    }

    // Another till wrote first: the server's cart replaces the lines, the user
    // is told, and the caller's write fails with the conflict.
    void conflictShowsTheServersCart()
    {
        OrderTestBed bed;
        const Json cart = bed.store().addCart("/seat/8", "b1", Json::array({storedLine("beer")}));
        const QString cartId = QString::fromStdString(cart["id"].get<std::string>());
        Till& till = bed.addTill("8");
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));

        bed.store().writeCart(cartId, Json::array({storedLine("beer"), storedLine("pizza")}));
        QVERIFY(till.c().setCartItems(plus(till.c().cartItems(), newLine("fries"))));
        auto save = startTask(till.c().saveCart());
        QTRY_VERIFY(save->done);
        QVERIFY(failsWith<CartConflictException>(save));
        QCOMPARE(productsOf(till.c().cartItems()), (QStringList{"beer", "pizza"}));
        QCOMPARE(till.c().cartSnapshot(), till.c().cartItems());
        QCOMPARE(till.c().cartUpdatedAt(), std::optional<QString>(textOf(*bed.store().cart(cartId), "updatedAt")));
        QVERIFY(!till.c().hasUnsavedChanges());
        QCOMPARE(till.notices.back().text, kConflictText);
        QCOMPARE(till.notices.back().kind, OrderNoticeKind::warning);
        QCOMPARE(till.notices.back().duration, 5000ms);
        QVERIFY(bed.logged("[OrderScreen] 🔒 Cart-Conflict beim Save: Der Warenkorb wurde inzwischen auf einem anderen Gerät geändert."));

        // the next write builds on the adopted version
        QVERIFY(till.c().setCartItems(plus(till.c().cartItems(), newLine("fries"))));
        awaitTask(till.c().saveCart());
        QCOMPARE(bed.serverProducts("8"), (QStringList{"beer", "pizza", "fries"}));
    }

    // Conflict answers the back end may give: without the cart's version the
    // conflict's own is taken; an unreadable cart keeps the local lines.
    void conflictAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("version");  // "" : unchanged
        QTest::newRow("cart without updatedAt")
            << QByteArray(R"({"currentUpdatedAt":"V2","currentCart":{"items":[{"productId":"pizza"}]}})") << QStringList{"pizza"} << "V2";
        QTest::newRow("cart version wins")
            << QByteArray(R"({"currentUpdatedAt":"V2","currentCart":{"updatedAt":"V3","items":[]}})") << QStringList{} << "V3";
        QTest::newRow("unreadable cart")
            << QByteArray(R"({"currentUpdatedAt":"V2","currentCart":{"items":[{"productId":5}]}})") << QStringList{"beer", "fries"} << "";
        QTest::newRow("no cart") << QByteArray(R"({"message":"anders"})") << QStringList{"beer", "fries"} << "";
    }
    void conflictAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, lines);
        QFETCH(QString, version);
        OrderTestBed bed;
        bed.store().addCart("/seat/8", "b1", Json::array({storedLine("beer")}));
        Till& till = bed.addTill("8");
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        const auto before = till.c().cartUpdatedAt();
        bed.backend.route("PUT", "/api/pos/cart", Response::text(answer, 409, "application/json"));
        QVERIFY(till.c().setCartItems(plus(till.c().cartItems(), newLine("fries"))));
        auto save = startTask(till.c().saveCart());
        QTRY_VERIFY(save->done);
        QVERIFY(failsWith<CartConflictException>(save));
        QCOMPARE(productsOf(till.c().cartItems()), lines);
        QCOMPARE(till.c().cartUpdatedAt(), version.isEmpty() ? before : std::optional<QString>(version));
        QCOMPARE(till.notices.back().text, kConflictText);  // in every case
    }

    // A till emptied the seat's cart (which closes it) and another till opened
    // a new one: the first till's next lines go to the seat's open cart, not
    // into a second open cart beside it.
    void closedCartIsNotReopenedBesideAnother()
    {
        OrderTestBed bed;
        bed.store().addCart("/seat/1", "b1", Json::array({storedLine("beer")}));
        Till& till = bed.addTill("1");
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        awaitTask(till.c().removeFromCart(0));
        QVERIFY(!bed.store().openCartOfSeat("1"));
        const Json fresh = bed.store().addCart("/seat/1", "b1", Json::array({storedLine("wine")}));

        QVERIFY(till.c().setCartItems({newLine("soup")}));
        auto save = startTask(till.c().saveCart());
        QTRY_VERIFY(save->done);
        QVERIFY(failsWith<CartConflictException>(save));
        QCOMPARE(till.c().currentCartId(), std::optional<QString>(QString::fromStdString(fresh["id"].get<std::string>())));
        QCOMPARE(productsOf(till.c().cartItems()), QStringList{"wine"});
        QVERIFY(till.c().setCartItems(plus(till.c().cartItems(), newLine("soup"))));
        awaitTask(till.c().saveCart());
        QCOMPARE(bed.serverProducts("1"), (QStringList{"wine", "soup"}));
        int open = 0;
        for (const Json& c : bed.store().carts())
            open += textOf(c, "status") != QLatin1String("completed");
        QCOMPARE(open, 1);
    }

    // --- presence -------------------------------------------------------------

    void presenceReportsEveryThreeSeconds()
    {
        OrderTestBed bed;
        Till& till = bed.addTill("12", "/staff/2", "device-a");
        till.c().start();
        QTRY_COMPARE(requestCount(bed.backend, "POST", "/api/pos/seat-presence"), 1);
        const Request first = bed.backend.requestsTo("/api/pos/seat-presence")[0];
        QCOMPARE(QString::fromUtf8(first.body),
                 QStringLiteral(R"({"seatId":"/seat/12","clientId":"device-a","staffId":"/staff/2","staffName":"Ben Huber"})"));
        bed.clock().advance(2999ms);
        QTest::qWait(30);
        QCOMPARE(requestCount(bed.backend, "POST", "/api/pos/seat-presence"), 1);
        bed.clock().advance(1ms);
        QTRY_COMPARE(requestCount(bed.backend, "POST", "/api/pos/seat-presence"), 2);
        bed.clock().advance(3000ms);
        QTRY_COMPARE(requestCount(bed.backend, "POST", "/api/pos/seat-presence"), 3);
        QCOMPARE(bed.store().clientsAt("12"), QStringList{"device-a"});
        QVERIFY(!till.c().shouldPoll());
        QVERIFY(!till.c().isPolling());

        till.c().release();
        QTRY_COMPARE(requestCount(bed.backend, "DELETE", "/api/pos/seat-presence"), 1);
        QVERIFY(bed.store().clientsAt("12").isEmpty());
        bed.clock().advance(10s);
        QTest::qWait(30);
        QCOMPARE(requestCount(bed.backend, "POST", "/api/pos/seat-presence"), 3);  // stopped
        QTRY_VERIFY(!till.controller);  // nothing left to write: gone
    }

    // Two tills at one seat poll each other's cart every second; a third
    // device is announced on those that already had company.
    void devicesAtTheSeat()
    {
        OrderTestBed bed;
        Till& anna = bed.addTill("12", "/staff/1", "device-a");
        anna.c().start();
        QTRY_COMPARE(bed.store().clientsAt("12").size(), qsizetype(1));
        QVERIFY(!anna.c().shouldPoll());

        Till& ben = bed.addTill("12", "/staff/2", "device-b");
        ben.c().start();
        QTRY_VERIFY(ben.c().shouldPoll());
        QVERIFY(ben.c().isPolling());
        QCOMPARE(ben.c().otherClients().size(), size_t(1));
        QCOMPARE(ben.c().otherClients()[0].staffName, QStringLiteral("Anna Berger"));
        QVERIFY(ben.notices.empty());  // the first answer fills the list silently

        bed.clock().advance(3s);
        QTRY_VERIFY(anna.c().shouldPoll());
        QVERIFY(anna.notices.empty());  // the first other device: no message
        QTRY_COMPARE(ben.c().otherClients().size(), size_t(1));

        Till& cem = bed.addTill("12", "/staff/3", "device-c");
        cem.c().start();
        QTRY_COMPARE(cem.c().otherClients().size(), size_t(2));
        bed.clock().advance(3s);
        QTRY_COMPARE(anna.c().otherClients().size(), size_t(2));
        QTRY_COMPARE(ben.c().otherClients().size(), size_t(2));
        QCOMPARE(anna.noticeTexts(), QStringList{"Cem Yilmaz hat diesen Tisch geöffnet"});
        QCOMPARE(anna.notices[0].kind, OrderNoticeKind::info);
        QCOMPARE(anna.notices[0].duration, 2000ms);
        QCOMPARE(ben.noticeTexts(), QStringList{"Cem Yilmaz hat diesen Tisch geöffnet"});
        QVERIFY(cem.notices.empty());

        // the others leave: polling stops with the first answer that says so
        ben.c().release();
        cem.c().release();
        QTRY_COMPARE(bed.store().clientsAt("12"), QStringList{"device-a"});
        bed.clock().advance(3s);
        QTRY_VERIFY(!anna.c().shouldPoll());
        QVERIFY(!anna.c().isPolling());
        QVERIFY(anna.c().otherClients().empty());
    }

    void kioskTakesNoPartInPresence_data()
    {
        QTest::addColumn<QString>("seatId");
        QTest::addColumn<bool>("kioskBranch");
        QTest::newRow("kiosk seat") << "kiosk" << false;
        QTest::newRow("direct sale") << "direct-sale" << false;
        QTest::newRow("table of a kiosk branch") << "12" << true;
    }
    void kioskTakesNoPartInPresence()
    {
        QFETCH(QString, seatId);
        QFETCH(bool, kioskBranch);
        OrderTestBed bed;
        backend::MasterDataRoutes master;
        master.mapData["b1"] = Json{{"branch", {{"id", "/branch/b1"}, {"name", "Wien"}, {"isKioskMode", kioskBranch}}},
                                    {"sections", Json::array()}, {"seats", Json::array()}, {"carts", Json::array()}};
        master.install(bed.backend);
        Till& till = bed.addTill(seatId);
        till.c().start();
        QTRY_VERIFY(till.c().seat().has_value());
        QVERIFY(till.c().isKioskMode());
        bed.clock().advance(10s);
        QTest::qWait(30);
        // a kiosk branch's flag comes after the first report: withdrawn at once
        QTRY_VERIFY(bed.store().clientsAt(seatId).isEmpty());
        // (the first report may go out before the branch's flag arrives)
        QVERIFY(requestCount(bed.backend, "POST", "/api/pos/seat-presence") <= (kioskBranch ? 1 : 0));
        QVERIFY(!till.c().isPolling());
    }

    // --- the live cart --------------------------------------------------------

    void pollTakesOverAnotherTillsLines()
    {
        OrderTestBed bed;
        const Json cart = bed.store().addCart("/seat/12", "b1", Json::array({storedLine("beer")}));
        Till& anna = bed.addTill("12", "/staff/1", "device-a");
        Till& ben = bed.addTill("12", "/staff/2", "device-b");
        QVERIFY(bothPolling(bed, anna, ben));

        QVERIFY(ben.c().setCartItems(plus(ben.c().cartItems(), newLine("pizza"))));
        awaitTask(ben.c().saveCart());
        bed.clock().advance(1s);
        QTRY_COMPARE(productsOf(anna.c().cartItems()), (QStringList{"beer", "pizza"}));
        QCOMPARE(anna.c().cartSnapshot(), anna.c().cartItems());
        QCOMPARE(anna.c().cartUpdatedAt(), ben.c().cartUpdatedAt());
        QCOMPARE(anna.noticeTexts().last(), QStringLiteral("Warenkorb wurde aktualisiert (2 Artikel)"));

        // ben's own poll within 3 s of his write reads nothing
        const int reads = requestCount(bed.backend, "GET", "/api/pos/cart");
        awaitTask(ben.c().syncCartFromBackend());
        QCOMPARE(requestCount(bed.backend, "GET", "/api/pos/cart"), reads);
        QVERIFY(std::any_of(bed.logLines.begin(), bed.logLines.end(), [](const QString& l) {
            return l.startsWith("[OrderScreen] 🔄 Skipping sync - recently saved ") && l.endsWith("ms ago");
        }));

        // the kitchen took the beer on another till: same content, new printed units
        Json printed = storedLine("beer");
        printed["printedQuantity"] = 1;
        const Json pizza = (*bed.store().openCartOfSeat("12"))["items"][1];
        const qsizetype notices = anna.notices.size();
        bed.store().writeCart(QString::fromStdString(cart["id"].get<std::string>()), Json::array({printed, pizza}));
        bed.clock().advance(1s);
        QTRY_COMPARE(anna.c().cartItems()[0].printedQuantity, std::optional<int>(1));
        QCOMPARE(qsizetype(anna.notices.size()), notices);  // silently
        QVERIFY(!anna.c().hasCartChanged());
        // ... so that anna's next write does not set the printed units back
        awaitTask(anna.c().increaseCartItem(1));
        QCOMPARE((*bed.store().openCartOfSeat("12"))["items"][0]["printedQuantity"].get<int>(), 1);
    }

    // Lines this screen changed and has not written yet are never replaced by
    // a read of the cart; nor are lines by an answer that left the server
    // before this screen's write.
    void pollNeverReplacesUnwrittenLines()
    {
        OrderTestBed bed;
        const Json cart = bed.store().addCart("/seat/12", "b1", Json::array({storedLine("beer")}));
        const QString cartId = QString::fromStdString(cart["id"].get<std::string>());
        Till& anna = bed.addTill("12", "/staff/1", "device-a");
        anna.c().start();
        QVERIFY(OrderTestBed::waitForLoad(anna));
        QTRY_COMPARE(requestCount(bed.backend, "POST", "/api/pos/seat-presence"), 1);
        anna.gate->setHolding(true);

        // 1. a read that left before anna's write arrives after it
        bed.store().writeCart(cartId, Json::array({storedLine("beer"), storedLine("tea")}));
        auto read = startTask(anna.c().syncCartFromBackend());
        const auto poll = lastCall(*anna.gate, "getCart");
        QVERIFY(poll);
        QVERIFY(anna.gate->send(poll));  // the server answers with beer and tea
        QVERIFY(anna.c().setCartItems(plus(anna.c().cartItems(), newLine("fries"))));
        auto save = startTask(anna.c().saveCart());
        const auto write = lastCall(*anna.gate, "updateCart");
        QVERIFY(write);
        anna.gate->handOver(poll);
        QTRY_VERIFY(read->done);
        QCOMPARE(productsOf(anna.c().cartItems()), (QStringList{"beer", "fries"}));  // still the local lines

        // 2. the write conflicts (tea came first): the server's cart is shown, with the message
        QVERIFY(anna.gate->send(write));
        anna.gate->handOver(write);
        QTRY_VERIFY(save->done);
        QVERIFY(failsWith<CartConflictException>(save));
        QCOMPARE(productsOf(anna.c().cartItems()), (QStringList{"beer", "tea"}));
        QCOMPARE(anna.noticeTexts().last(), kConflictText);

        // 3. a line whose write failed stays, and polls leave it alone
        QVERIFY(anna.c().setCartItems(plus(anna.c().cartItems(), newLine("cake"))));
        auto lost = startTask(anna.c().saveCart());
        anna.gate->drop(lastCall(*anna.gate, "updateCart"));
        QTRY_VERIFY(lost->done);
        QVERIFY(lost->error);
        QVERIFY(anna.c().hasUnsavedChanges());
        bed.store().writeCart(cartId, Json::array({storedLine("beer")}));
        bed.clock().advance(4s);
        awaitTask(anna.c().syncCartFromBackend());
        QVERIFY(!lastCall(*anna.gate, "getCart"));  // not even read
        QCOMPARE(productsOf(anna.c().cartItems()), (QStringList{"beer", "tea", "cake"}));
    }

    // A screen that found no cart follows the cart another till opens.
    void pollFindsTheCartAnotherTillOpened()
    {
        OrderTestBed bed;
        Till& anna = bed.addTill("12", "/staff/1", "device-a");
        Till& ben = bed.addTill("12", "/staff/2", "device-b");
        QVERIFY(bothPolling(bed, anna, ben));
        QVERIFY(ben.c().setCartItems({newLine("pizza")}));
        awaitTask(ben.c().saveCart());
        bed.clock().advance(1s);
        QTRY_COMPARE(productsOf(anna.c().cartItems()), QStringList{"pizza"});
        QCOMPARE(anna.c().currentCartId(), ben.c().currentCartId());

        QVERIFY(anna.c().setCartItems(plus(anna.c().cartItems(), newLine("beer"))));
        awaitTask(anna.c().saveCart());  // no conflict: anna builds on ben's version
        QCOMPARE(bed.serverProducts("12"), (QStringList{"pizza", "beer"}));
    }

    // --- opening and closing --------------------------------------------------

    void afterTheFirstFrame()
    {
        OrderTestBed bed;
        Till& till = bed.addTill("12");
        till.c().afterFirstFrame();
        QCOMPARE(till.container->read(currentBranchIdProvider), std::optional<QString>("b1"));
        const auto controller = till.container->read(preOrderAutoPrintControllerProvider(QStringLiteral("b1")));
        QVERIFY(controller->isStarted());

        // a second screen of the branch starts nothing new
        auto second = std::make_unique<SeatSession>("b1", "14", *till.container, till.gate);
        second->afterFirstFrame();
        QCOMPARE(till.container->read(preOrderAutoPrintControllerProvider(QStringLiteral("b1"))), controller);
    }

    void seatInfo_data()
    {
        QTest::addColumn<QString>("seatId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("section");
        QTest::newRow("seat key") << "12" << "Tisch 12" << "/section/1";
        QTest::newRow("full id") << "/seat/12" << "Tisch 12" << "/section/1";
        QTest::newRow("unknown seat") << "77" << "Tisch" << "";
        QTest::newRow("direct sale") << "direct-sale" << "Direktverkauf" << "/section/kiosk";
    }
    void seatInfo()
    {
        QFETCH(QString, seatId);
        QFETCH(QString, name);
        QFETCH(QString, section);
        OrderTestBed bed;
        backend::MasterDataRoutes master;
        master.mapData["b1"] = Json{{"branch", {{"id", "/branch/b1"}, {"name", "Wien"}}},
                                    {"sections", Json::array()},
                                    {"seats", Json::array({{{"id", "/seat/12"}, {"name", "Tisch 12"}, {"active", true}, {"section", "/section/1"}}})},
                                    {"carts", Json::array()}};
        master.install(bed.backend);
        Till& till = bed.addTill(seatId);
        till.c().start();
        QTRY_VERIFY(till.c().seat().has_value());
        QCOMPARE(till.c().seat()->name, name);
        QCOMPARE(till.c().seat()->section, section);
        QVERIFY(!till.c().isKioskBranch());
    }

    void seatInfoFailureIsLogged()
    {
        OrderTestBed bed;  // no map data: 404
        Till& till = bed.addTill("12");
        till.c().start();
        QTRY_VERIFY(std::any_of(bed.logLines.begin(), bed.logLines.end(),
                                [](const QString& l) { return l.startsWith("[OrderScreen] Error loading seat info: "); }));
        QVERIFY(!till.c().seat());
        QVERIFY(OrderTestBed::waitForLoad(till));
        QVERIFY(till.c().canEdit());
    }

    // A screen closed while a write runs and another waits behind it:
    // released (closed by its page), both writes still reach the server and
    // then the screen's state goes, silently; deleted outright, its writes end
    // with an error at their next step instead of waiting for ever.
    void closingWhileWritesRun_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("released") << true;
        QTest::newRow("deleted") << false;
    }
    void closingWhileWritesRun()
    {
        QFETCH(bool, released);
        OrderTestBed bed;
        Till& till = bed.addTill("12");
        till.c().start();
        QVERIFY(OrderTestBed::waitForLoad(till));
        till.gate->setHolding(true);
        QVERIFY(till.c().setCartItems({newLine("soup")}));
        auto running = startTask(till.c().saveCart());
        QVERIFY(till.c().setCartItems(plus(till.c().cartItems(), newLine("bread"))));
        auto queued = startTask(till.c().saveCart());
        QTRY_VERIFY(lastCall(*till.gate, "createCart"));
        QSignalSpy changed(till.controller.data(), &SeatSession::changed);
        if (released) {
            till.c().release();
            QVERIFY(till.controller);  // kept while its writes run
        } else {
            delete till.controller.data();
        }
        till.gate->setHolding(false);
        QVERIFY(till.gate->flush());
        QTRY_VERIFY(running->done && queued->done);
        if (released) {
            QVERIFY(!running->error);
            QVERIFY(!queued->error);
            QCOMPARE(bed.serverProducts("12"), (QStringList{"soup", "bread"}));
            QTRY_VERIFY(!till.controller);
            QCOMPARE(changed.count(), 0);  // nothing shown any more
        } else {
            QVERIFY(failsWith<OrderCartException>(running));
            QVERIFY(failsWith<OrderCartException>(queued));
        }
    }
};

VPOS_TEST_MAIN(SeatSessionTest)
#include "test_seat_session.moc"
