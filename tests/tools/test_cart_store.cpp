// The back end's cart rules, as the fake and the demo back end serve them:
// driven through the till's own cart service where it can be.
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/services/cart_service.h"

#include "await.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// Uses the product id as the name too and fixes price and tax, so two lines made for the same
// product differ in quantity alone: line("p", 1) and line("p", 2) are one product booked once and
// twice.
CartItem line(const QString& productId, int quantity)
{
    return CartItem{.productId = productId, .productName = productId, .quantity = quantity, .price = 2, .tax = 20};
}

}  // namespace

class CartStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeBackend> m_backend;

    // Sends the bytes as they are instead of going through CartService, so a case can post
    // malformed or wrongly typed bodies and look at the bare status code and body rather than at
    // an exception.
    PlainResponse put(const QByteArray& body)
    {
        return await(PlainHttp::put(backendUrl(m_backend->baseUrl(), "/api/pos/cart"), ApiClient::authHeaders(), body));
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_backend = std::make_unique<FakeBackend>();
        m_backend->carts();
        ApiConfig::setConfiguredAddress(m_backend->baseUrl());
    }
    void cleanup()
    {
        // The back end goes before the platform it was made after, and the address is cleared
        // last. ApiConfig keeps it in process-wide state, so it would otherwise point the next
        // test at a server that is gone.
        m_backend.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void everySaveMakesANewVersionEvenWhileTheClockStandsStill()
    {
        CartService carts(m_backend->baseUrl());
        const QString id = await(carts.createCart({.seatId = "/seat/1", .branchId = "/branch/1"}));
        QStringList versions;
        std::optional<QString> version;
        for (int i = 1; i <= 3; ++i) {
            // The first save carries no expected version and is taken as it is. The second and
            // third hand back the version the save before them returned, so a version that did not
            // move on, or a wrong one, would break the chain.
            version = await(carts.updateCart({.cartId = id, .items = {line("p", i)}, .expectedUpdatedAt = version}));
            QVERIFY(version);
            versions << *version;
        }
        const QDateTime now = m_platform->clock().now().toUTC();
        // Versions are compared as text, so the expected ones need exactly this form, with three
        // digits of milliseconds and a Z. With the test clock at t, creation gives t, and the
        // three saves give t+1, t+2 and t+3 ms.
        const auto at = [&](int ms) { return now.addMSecs(ms).toString("yyyy-MM-ddTHH:mm:ss.zzz") + "Z"; };
        QCOMPARE(versions, QStringList({at(1), at(2), at(3)}));
        const Cart cart = *await(carts.getCart("/seat/1"));
        QCOMPARE(cart.updatedAt, versions.last());
        QCOMPARE(cart.createdAt, at(0));
        QCOMPARE(cart.branchId, std::optional<QString>("/branch/1"));
    }

    void savesThatWouldBreakTheCartAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not JSON") << QByteArray("{") << 400;
        QTest::newRow("no cart id") << QByteArray(R"({"items":[]})") << 400;
        QTest::newRow("items not a list") << QByteArray(R"({"cartId":"/cart/1","items":{}})") << 400;
        QTest::newRow("line without price")
            << QByteArray(R"({"cartId":"/cart/1","items":[{"productId":"p","productName":"p","quantity":1,"tax":10}]})") << 400;
        QTest::newRow("quantity a real")
            << QByteArray(R"({"cartId":"/cart/1","items":[{"productId":"p","productName":"p","quantity":1.5,"price":1,"tax":10}]})") << 400;
        QTest::newRow("side without name")
            << QByteArray(R"({"cartId":"/cart/1","items":[{"productId":"p","productName":"p","quantity":1,"price":1,"tax":10,"sides":[{"id":"s","price":1}]}]})")
            << 400;
        QTest::newRow("unknown status") << QByteArray(R"({"cartId":"/cart/1","items":[],"status":"paid"})") << 400;
        QTest::newRow("version a number") << QByteArray(R"({"cartId":"/cart/1","items":[],"expectedUpdatedAt":1})") << 400;
        // This body is well formed, so the missing cart decides the answer: 404, where the rows
        // above stop at 400.
        QTest::newRow("unknown cart") << QByteArray(R"({"cartId":"/cart/99","items":[]})") << 404;
    }
    void savesThatWouldBreakTheCartAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // QtTest runs init() before each data row, so the store is new and this first cart gets
        // the id /cart/1 that the bodies name.
        const Json before = m_backend->carts().addCart("/seat/1", "/branch/1", Json::array());
        QCOMPARE(put(body).statusCode, status);
        // Compares the whole record, updatedAt included: a refused save may neither touch the
        // lines nor make a new version.
        QCOMPARE(*m_backend->carts().cart("/cart/1"), before);
    }

    void conflictAnswerHasTheFourKeys()
    {
        m_backend->carts().addCart("/seat/1", "/branch/1", Json::array());
        // A version is an opaque string here. "old" is no date, yet it is a conflict (409) and not
        // a bad request, while the number 1 in the rows above gets 400.
        const PlainResponse r = put(R"({"cartId":"/cart/1","items":[],"expectedUpdatedAt":"old"})");
        QCOMPARE(r.statusCode, 409);
        const Json answer = Json::parse(r.body.toStdString());
        QVERIFY(answer["message"].is_string());
        QCOMPARE(answer["expectedUpdatedAt"], Json("old"));
        QCOMPARE(answer["currentUpdatedAt"], (*m_backend->carts().cart("/cart/1"))["updatedAt"]);
        QCOMPARE(answer["currentCart"], *m_backend->carts().cart("/cart/1"));
    }

    void clearingASeatClosesItsCartsForEveryTill()
    {
        CartService tillA(m_backend->baseUrl());
        CartService tillB(m_backend->baseUrl());
        const QString id = await(tillA.createCart({.seatId = "/seat/3", .branchId = "/branch/1"}));
        const auto version = await(tillA.updateCart({.cartId = id, .items = {line("p", 1)}}));

        // Clears by the bare key "3" although the cart was made for "/seat/3"; both forms must
        // reach the same seat.
        await(tillB.clearSeat("3"));
        QVERIFY(!await(tillA.getCart("/seat/3")));
        QCOMPARE(QString::fromStdString((*m_backend->carts().cart(id))["status"].get<std::string>()),
                 QStringLiteral("completed"));

        // Till A still shows the seat and saves on: it is told, with the emptied cart.
        std::optional<CartConflictException> conflict;
        // The version till A holds dates from before the clearing, which changed the cart, so this
        // save has to fail.
        QVERIFY(as(failureOf(tillA.updateCart({.cartId = id, .items = {line("p", 2)}, .expectedUpdatedAt = version})),
                   conflict));
        QVERIFY(Cart::fromJson(*conflict->currentCart()).items.empty());

        // Saving lines into a closed cart with its current version opens it again.
        const auto reopened =
            await(tillA.updateCart({.cartId = id, .items = {line("p", 2)}, .expectedUpdatedAt = conflict->currentUpdatedAt()}));
        QVERIFY(reopened);
        QCOMPARE(await(tillB.getCart("/seat/3"))->id, id);
    }

    void emptyCartSavedAsCompletedLeavesTheSeatFree()
    {
        CartService carts(m_backend->baseUrl());
        const QString id = await(carts.createCart({.seatId = "/seat/4", .branchId = "/branch/1"}));
        const auto v1 = await(carts.updateCart({.cartId = id, .items = {line("p", 1)}}));
        // Items and status go in one save that carries the current version. The seat is free
        // afterwards because its cart is completed, not merely because it is empty.
        await(carts.updateCart({.cartId = id, .items = {}, .status = "completed", .expectedUpdatedAt = v1}));
        QVERIFY(!await(carts.getCart("/seat/4")));
        // A new cart for the seat is a new one.
        const QString second = await(carts.createCart({.seatId = "/seat/4", .branchId = "/branch/1"}));
        QVERIFY(second != id);
        const auto v2 = await(carts.updateCart({.cartId = second, .items = {line("q", 1)}}));

        // The closed cart does not open again beside it: the till that kept it
        // is refused with the seat's open cart, and no second open cart appears.
        std::optional<CartConflictException> conflict;
        // The closed cart's current version is read straight from the store, so the refusal below
        // cannot come from an outdated version. What stands in the way is the other open cart of
        // the seat.
        const auto closedVersion = m_backend->carts().cart(id)->at("updatedAt").get<std::string>();
        const auto refusal = failureOf(
            carts.updateCart({.cartId = id, .items = {line("p", 1)}, .expectedUpdatedAt = QString::fromStdString(closedVersion)}));
        QVERIFY(as(refusal, conflict));
        // The conflict describes the cart that is in the way, not the one being saved: version v2
        // and the second id.
        QCOMPARE(conflict->currentUpdatedAt(), v2);
        QCOMPARE((*conflict->currentCart())["id"].toString(), second);
        QCOMPARE(await(carts.getCart("/seat/4"))->id, second);
        QCOMPARE(m_backend->carts().cart(id)->at("status").get<std::string>(), std::string("completed"));
    }

    void cartsOfABranchAndSeatsByKey()
    {
        auto& store = m_backend->carts();
        store.addCart("/seat/1", "/branch/1");
        // This cart is stored by bare keys, the other two by full ids. It must still count for
        // branch 1, which makes two carts there, and be found as "/seat/2".
        store.addCart("2", "1");
        store.addCart("/seat/3", "/branch/2");
        QCOMPARE(store.cartsOfBranch("1").size(), size_t(2));
        QCOMPARE(store.cartsOfBranch("/branch/2").size(), size_t(1));
        QVERIFY(store.openCartOfSeat("/seat/2"));
        QVERIFY(store.openCartOfSeat("1"));
        // Without a seatId there is nothing to look up, so the answer is 400 rather than an empty
        // result.
        QCOMPARE(await(PlainHttp::get(backendUrl(m_backend->baseUrl(), "/api/pos/cart"), ApiClient::authHeaders())).statusCode,
                 400);
    }
};

// The class with Q_OBJECT stands in this source file, so its moc output has to be included after
// it, below.
VPOS_TEST_MAIN(CartStoreTest)
#include "test_cart_store.moc"
