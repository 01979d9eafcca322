/*
 * Checks how the cart service creates, reads, saves and clears carts over HTTP, using a fake back
 * end that records each request. Most tests set one fixed answer for a route, make one call and
 * compare the sent bytes, the returned value or the raised error. Two tests switch on the fake's
 * own cart store and let two services act as tills, passing the version from each save into the
 * next to show when a save is refused. The last test reads the service from its provider and
 * checks that it follows a change of server. Every test starts with a new fixture, so routes and
 * carts are not shared.
 */
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/providers/cart_provider.h"
#include "core/providers/server_config_provider.h"
#include "core/services/cart_service.h"
#include "core/utils/log.h"

#include "await.h"
#include "backend_fixture.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// The defaults matter to the update test, whose expected body spells out "Produkt p1", 4.5 and
// 10.0.
CartItem line(const QString& productId, int quantity, double price = 4.5)
{
    return CartItem{.productId = productId, .productName = QStringLiteral("Produkt ") + productId,
                    .quantity = quantity, .price = price, .tax = 10};
}

// The JSON a back end keeps for a line, as the till writes it.
Json lineJson(const CartItem& item)
{
    return Json::parse(json::dump(item.toJson()).toStdString());
}

// Creation and update time differ by an hour, so a reader that mixed them up would be noticed. The
// id is the same for every cart, which is enough because these answers hold one cart at a time.
Json cartJson(const QString& seatId, Json items, const char* updatedAt = "2026-03-14T10:00:00.000Z")
{
    return Json{{"id", "/cart/9"},         {"seatId", seatId.toStdString()},
                {"items", std::move(items)}, {"createdAt", "2026-03-14T09:00:00.000Z"},
                {"updatedAt", updatedAt},   {"status", "active"}};
}

QByteArray bodyOf(const Request& r)
{
    return r.body;
}

}  // namespace

// Unlike the cart operations, this service is given its address directly, so a test can point
// several services at one back end or at none.
class CartServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> m_fx;

    CartService service() const { return CartService(m_fx->backend.baseUrl()); }

private Q_SLOTS:
    // Runs before every test function and every data row, so the last recorded request always
    // belongs to the current row.
    void init() { m_fx = std::make_unique<BackendFixture>(); }
    void cleanup() { m_fx.reset(); }

    // --- createCart ---

    void createCartSendsSeatBranchAndStaffInOrder_data()
    {
        QTest::addColumn<std::optional<QString>>("staffId");
        QTest::addColumn<std::optional<QString>>("staffName");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("staff known") << std::optional<QString>("/staff/3") << std::optional<QString>("Anna Berger")
                                     << QByteArray(R"({"seatId":"/seat/12","branchId":"/branch/1","staffId":"/staff/3","staffName":"Anna Berger"})");
        QTest::newRow("no staff: nulls are sent")
            << std::optional<QString>() << std::optional<QString>()
            << QByteArray(R"({"seatId":"/seat/12","branchId":"/branch/1","staffId":null,"staffName":null})");
    }
    void createCartSendsSeatBranchAndStaffInOrder()
    {
        QFETCH(std::optional<QString>, staffId);
        QFETCH(std::optional<QString>, staffName);
        QFETCH(QByteArray, body);
        m_fx->backend.route("POST", "/api/pos/cart", Response::json({{"success", true}, {"cartId", "/cart/77"}}));
        const QString id = await(service().createCart(
            {.seatId = "/seat/12", .branchId = "/branch/1", .staffId = staffId, .staffName = staffName}));
        // The result is the cartId of the answer, taken over as it is.
        QCOMPARE(id, QStringLiteral("/cart/77"));
        const Request& r = m_fx->backend.requests().back();
        QVERIFY(r.authorized);
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        // A byte comparison, so the order seat, branch, staff id, staff name is part of what is
        // checked.
        QCOMPARE(bodyOf(r), body);
    }

    // Each route call for the same path takes the place of the earlier answer, so the three
    // failures can be produced one after another.
    void createCartFailures()
    {
        std::optional<ServiceException> failure;
        m_fx->backend.route("POST", "/api/pos/cart", Response::error(500, "kaputt"));
        QVERIFY(as(failureOf(service().createCart({.seatId = "/seat/1", .branchId = "b"})), failure));
        // The full text has the prefix "Exception: ", while message() in the next case gives the
        // same kind of sentence without it.
        QCOMPARE(failure->toText(), QStringLiteral("Exception: Failed to create cart: 500"));

        // 201 is not the answer the till knows: it fails like any other status.
        m_fx->backend.route("POST", "/api/pos/cart", Response::json({{"cartId", "/cart/1"}}, 201));
        QVERIFY(as(failureOf(service().createCart({.seatId = "/seat/1", .branchId = "b"})), failure));
        QCOMPARE(failure->message(), QStringLiteral("Failed to create cart: 201"));

        std::optional<json::FormatError> format;
        // The status is fine but the id is a number. This is reported as a format error naming the
        // key, not as a failed creation and not as the text "17".
        m_fx->backend.route("POST", "/api/pos/cart", Response::json({{"cartId", 17}}));
        QVERIFY(as(failureOf(service().createCart({.seatId = "/seat/1", .branchId = "b"})), format));
        QCOMPARE(format->key(), QStringLiteral("cartId"));
    }

    // --- getCart ---

    void getCartReadsTheSeatsCart()
    {
        // The answer is built from the seat id found in the query, so the seat compared below also
        // proves that the id was sent under the right name.
        m_fx->backend.route("GET", "/api/pos/cart", [](const Request& r) {
            return Response::json({{"cart", cartJson(r.queryValue("seatId"), Json::array({lineJson(line("p1", 2))}))}});
        });
        const std::optional<Cart> cart = await(service().getCart("/seat/12"));
        QVERIFY(cart);
        QCOMPARE(cart->seatId, QStringLiteral("/seat/12"));
        QCOMPARE(cart->updatedAt, QStringLiteral("2026-03-14T10:00:00.000Z"));
        QCOMPARE(cart->items.size(), size_t(1));
        // Compares the whole item, which shows that writing a line and reading it again loses
        // nothing that was set here.
        QCOMPARE(cart->items[0], line("p1", 2));
        QVERIFY(m_fx->backend.requests().back().authorized);
    }

    // An explicit null and a missing key both mean that the seat has no cart. Neither is treated
    // as a failure, so callers can go on to create one.
    void getCartWithoutCartGivesNone_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("cart null") << QByteArray(R"({"cart":null})");
        QTest::newRow("no cart key") << QByteArray(R"({"success":true})");
    }
    void getCartWithoutCartGivesNone()
    {
        QFETCH(QByteArray, answer);
        m_fx->backend.route("GET", "/api/pos/cart", Response::text(answer, 200, "application/json"));
        QVERIFY(!await(service().getCart("/seat/12")));
    }

    // Each timestamp is filled on its own: one that the back end did send stays as it is, even
    // when the other has to be replaced.
    void getCartFillsMissingTimestampsWithTheLocalTimeNow_data()
    {
        QTest::addColumn<QStringList>("drop");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("updatedAt");
        // Carries no Z, unlike the back end's times, because it is local time. A filled value can
        // therefore be told from a received one.
        const QString now = QStringLiteral("2026-03-14T12:00:00.000");  // the fake clock's local time
        QTest::newRow("both missing") << QStringList{"createdAt", "updatedAt"} << now << now;
        QTest::newRow("updatedAt missing") << QStringList{"updatedAt"} << "2026-03-14T09:00:00.000Z" << now;
        QTest::newRow("createdAt missing") << QStringList{"createdAt"} << now << "2026-03-14T10:00:00.000Z";
    }
    void getCartFillsMissingTimestampsWithTheLocalTimeNow()
    {
        QFETCH(QStringList, drop);
        QFETCH(QString, createdAt);
        QFETCH(QString, updatedAt);
        Json cart = cartJson("/seat/1", Json::array());
        // The key is removed, not set to null. The difference counts: a createdAt of null is a
        // failure, as the last row of the failure table shows.
        for (const QString& key : drop)
            cart.erase(key.toStdString());
        m_fx->backend.route("GET", "/api/pos/cart", Response::json({{"cart", cart}}));
        const std::optional<Cart> read = await(service().getCart("/seat/1"));
        QVERIFY(read);
        QCOMPARE(read->createdAt, createdAt);
        QCOMPARE(read->updatedAt, updatedAt);
    }

    // Failures come in two kinds: a wrong status gives a plain message with the number, and an
    // unreadable answer gives a format error that names the record being read.
    void getCartFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");  // "status" text or the failing record
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"x"})") << "Exception: Failed to load cart: 404";
        // The body is not JSON either, but the status is what gets reported. It is looked at
        // first, so an HTML error page does not hide the 500.
        QTest::newRow("500 with html") << 500 << QByteArray("<html/>") << "Exception: Failed to load cart: 500";
        QTest::newRow("not JSON") << 200 << QByteArray("<html/>") << "JSON";
        // The record tells how far reading got: a list fails as the outer CartResponse, while text
        // in place of the cart fails one level further in, as Cart.
        QTest::newRow("a list") << 200 << QByteArray("[]") << "CartResponse";
        QTest::newRow("cart is text") << 200 << QByteArray(R"({"cart":"x"})") << "Cart";
        QTest::newRow("cart without id") << 200 << QByteArray(R"({"cart":{"seatId":"s","items":[]}})") << "Cart";
        QTest::newRow("null createdAt is not filled")
            << 200 << QByteArray(R"({"cart":{"id":"c","seatId":"s","items":[],"createdAt":null}})") << "Cart";
    }
    void getCartFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        m_fx->backend.route("GET", "/api/pos/cart", Response::text(answer, status, "application/json"));
        // Kept as an exception pointer because the type depends on the row; it is examined in two
        // ways below.
        const std::exception_ptr failure = failureOf(service().getCart("/seat/1"));
        QVERIFY(failure);
        std::optional<json::FormatError> format;
        // A format error is compared by its record. When the type does not match, as() gives false
        // and the text of the failure is compared instead.
        if (as(failure, format))
            QCOMPARE(format->record(), expected);
        else
            QCOMPARE(errorText(failure), expected);
    }

    // The id goes into the query string, where several characters have a meaning of their own, so
    // it has to be escaped there and come out the same at the other end.
    void seatIdsReachTheBackEndUnchanged_data()
    {
        QTest::addColumn<QString>("seatId");
        QTest::newRow("path-like id") << "/seat/12";
        // Unescaped, "&" would start a second parameter, "#" would cut off the rest as a fragment,
        // and "+" is often read as a space.
        QTest::newRow("characters that would change the query") << "/seat/a&b=c#d+e%f g";
        QTest::newRow("umlaut") << "/seat/Terrasse-Größe";
    }
    void seatIdsReachTheBackEndUnchanged()
    {
        QFETCH(QString, seatId);
        // An answer without a cart is enough, since just the request is of interest.
        m_fx->backend.route("GET", "/api/pos/cart", Response::json({{"cart", nullptr}}));
        await(service().getCart(seatId));
        const Request& r = m_fx->backend.requests().back();
        // Catches an id that was split at "&": "/seat/a&b=c" would arrive as two parameters, the
        // first with the shortened value "/seat/a".
        QCOMPARE(r.query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(r.queryValue("seatId"), seatId);
    }

    // --- updateCart ---

    void updateBodyKeepsKeyOrderAndLeavesUnsetKeysOut_data()
    {
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::addColumn<QByteArray>("tail");
        // With neither value set the object closes right after the items; no null is sent for
        // either.
        QTest::newRow("plain change") << std::optional<QString>() << std::optional<QString>() << QByteArray("}");
        QTest::newRow("with version") << std::optional<QString>() << std::optional<QString>("v1")
                                      << QByteArray(R"(,"expectedUpdatedAt":"v1"})");
        QTest::newRow("status and version") << std::optional<QString>("checkout") << std::optional<QString>("v1")
                                            << QByteArray(R"(,"status":"checkout","expectedUpdatedAt":"v1"})");
        QTest::newRow("status only") << std::optional<QString>("completed") << std::optional<QString>()
                                     << QByteArray(R"(,"status":"completed"})");
    }
    void updateBodyKeepsKeyOrderAndLeavesUnsetKeysOut()
    {
        QFETCH(std::optional<QString>, status);
        QFETCH(std::optional<QString>, expected);
        QFETCH(QByteArray, tail);
        // One bare and one filled line show the difference: the first has no keys for notes, sides
        // or printed quantity, and the side of the second has no groupId because none was set.
        CartItem withSides = line("p2", 1, 3);
        withSides.notes = QStringLiteral("ohne Zwiebel");
        withSides.sides = std::vector<CartItemSide>{{.id = "s1", .name = "Pommes", .price = 2.5, .groupName = "Beilage"}};
        withSides.printedQuantity = 1;
        m_fx->backend.route("PUT", "/api/pos/cart", Response::json({{"updatedAt", "v2"}}));
        await(service().updateCart(
            {.cartId = "/cart/1", .items = {line("p1", 2), withSides}, .status = status, .expectedUpdatedAt = expected}));
        // A save keeps the side's groupName and leaves out an unset printed quantity, whereas a
        // split drops the group and sends 0. The two bodies must not be built by the same rules.
        const QByteArray head =
            R"({"cartId":"/cart/1","items":[{"productId":"p1","productName":"Produkt p1","quantity":2,"price":4.5,"tax":10.0},)"
            R"({"productId":"p2","productName":"Produkt p2","quantity":1,"price":3.0,"tax":10.0,"notes":"ohne Zwiebel",)"
            R"("sides":[{"id":"s1","name":"Pommes","price":2.5,"groupName":"Beilage"}],"printedQuantity":1}])";
        QCOMPARE(bodyOf(m_fx->backend.requests().back()), head + tail);
        QCOMPARE(m_fx->backend.requests().back().method, QByteArray("PUT"));
    }

    // The same call gets different answers, and each row expects either a version, no version or a
    // failure. For failures the version column is left empty and not looked at.
    void updateCartAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("version");  // the returned version, "-" for none
        QTest::addColumn<QString>("failure");  // the failure's text, empty for success
        QTest::newRow("saved") << 200 << QByteArray(R"({"success":true,"updatedAt":"v2"})") << "v2" << "";
        // The save counts as done even though the caller has no version to base its next save on.
        QTest::newRow("saved without version") << 200 << QByteArray(R"({"success":true})") << "-" << "";
        QTest::newRow("saved, version null") << 200 << QByteArray(R"({"updatedAt":null})") << "-" << "";
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"x"})") << "" << "Exception: Failed to update cart: 404";
        QTest::newRow("500") << 500 << QByteArray("oops") << "" << "Exception: Failed to update cart: 500";
        // A good status does not excuse an unreadable body: the caller gets a failure instead of a
        // save without a version.
        QTest::newRow("200, not JSON") << 200 << QByteArray("oops") << "" << "FormatException";
        QTest::newRow("200, version a number") << 200 << QByteArray(R"({"updatedAt":5})") << "" << "FormatException";
    }
    void updateCartAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, version);
        QFETCH(QString, failure);
        m_fx->backend.route("PUT", "/api/pos/cart", Response::text(answer, status, "application/json"));
        // The task is created once and then moved into whichever branch applies, so each row makes
        // a single request.
        auto task = service().updateCart({.cartId = "/cart/1", .items = {}, .expectedUpdatedAt = QStringLiteral("v1")});
        if (failure.isEmpty()) {
            const std::optional<QString> got = await(std::move(task));
            QCOMPARE(got.value_or(QStringLiteral("-")), version);
        } else {
            // Compares the beginning of the text, so the rows for format errors can name the kind
            // of error without its details.
            QVERIFY(errorText(failureOf(std::move(task))).startsWith(failure));
        }
    }

    // The caller needs enough from a refused save to go on without another request: both versions,
    // a message and the cart as the back end now holds it.
    void conflictCarriesTheBackEndsVersionsAndCart()
    {
        // The cart inside the answer has version v7, the same as currentUpdatedAt, as it would for
        // a save that was based on v5 and came too late.
        const Json current = cartJson("/seat/4", Json::array({lineJson(line("p9", 3))}), "v7");
        m_fx->backend.route("PUT", "/api/pos/cart",
                         Response::json({{"message", "veraltet"}, {"expectedUpdatedAt", "v5"},
                                         {"currentUpdatedAt", "v7"}, {"currentCart", current}},
                                        409));
        std::optional<CartConflictException> conflict;
        QVERIFY(as(failureOf(service().updateCart({.cartId = "/cart/9", .items = {}, .expectedUpdatedAt = "v5"})),
                   conflict));
        QCOMPARE(conflict->expectedUpdatedAt(), std::optional<QString>("v5"));
        QCOMPARE(conflict->currentUpdatedAt(), std::optional<QString>("v7"));
        QCOMPARE(conflict->message(), QStringLiteral("veraltet"));
        QVERIFY(conflict->currentCart());
        // The exception keeps the cart as JSON, so the receiver has to turn it into a Cart itself.
        QCOMPARE(Cart::fromJson(*conflict->currentCart()).items[0], line("p9", 3));
        QCOMPARE(conflict->toText(), QStringLiteral("CartConflictException(expected=v5, current=v7): veraltet"));
        // The general text function has to give the same words as the exception's own, also when
        // it just gets an exception pointer.
        QCOMPARE(errorText(std::make_exception_ptr(*conflict)), conflict->toText());
    }

    // The status 409 alone decides that the save was refused. A body that cannot be used must not
    // turn the conflict into another error, or the caller would miss that the cart has changed.
    void unreadableConflictAnswerStillRaisesTheConflict_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("empty body") << QByteArray() << QByteArray("application/json");
        QTest::newRow("html") << QByteArray("<h1>Conflict</h1>") << QByteArray("text/html");
        QTest::newRow("a list") << QByteArray("[1,2]") << QByteArray("application/json");
        QTest::newRow("object without keys") << QByteArray("{}") << QByteArray("application/json");
        // A null is treated like a missing key, so the default message is used and there is no
        // cart.
        QTest::newRow("nulls") << QByteArray(R"({"message":null,"currentCart":null})") << QByteArray("application/json");
    }
    void unreadableConflictAnswerStillRaisesTheConflict()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, contentType);
        m_fx->backend.route("PUT", "/api/pos/cart", Response::text(answer, 409, contentType));
        std::optional<CartConflictException> conflict;
        QVERIFY(as(failureOf(service().updateCart({.cartId = "/cart/1", .items = {}})), conflict));
        // All three values stay unset, so code that handles a conflict must be ready for one
        // without a cart to show.
        QVERIFY(!conflict->expectedUpdatedAt());
        QVERIFY(!conflict->currentUpdatedAt());
        QVERIFY(!conflict->currentCart());
        QCOMPARE(conflict->message(), QStringLiteral("Cart wurde von einem anderen Schreiber verändert."));
        // Unset versions appear as the word null in the text, so the form of the line stays the
        // same.
        QCOMPARE(conflict->toText(),
                 QStringLiteral("CartConflictException(expected=null, current=null): Cart wurde von einem anderen Schreiber verändert."));
    }

    // The opposite limit: an object whose known key has the wrong type is not tolerated. A list as
    // the whole answer still gives a conflict, but a list under currentCart gives a format error
    // with that key.
    void conflictWithAValueOfTheWrongTypeIsAFormatError_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("key");
        QTest::newRow("version a number") << QByteArray(R"({"currentUpdatedAt":7})") << "currentUpdatedAt";
        QTest::newRow("cart a list") << QByteArray(R"({"currentCart":[]})") << "currentCart";
        QTest::newRow("message an object") << QByteArray(R"({"message":{}})") << "message";
    }
    void conflictWithAValueOfTheWrongTypeIsAFormatError()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, key);
        m_fx->backend.route("PUT", "/api/pos/cart", Response::text(answer, 409, "application/json"));
        std::optional<json::FormatError> format;
        QVERIFY(as(failureOf(service().updateCart({.cartId = "/cart/1", .items = {}})), format));
        QCOMPARE(format->key(), key);
    }

    // --- clearSeat ---

    void clearSeatSendsTheFullSeatId_data()
    {
        QTest::addColumn<QString>("seatId");
        QTest::newRow("bare key") << "12";
        QTest::newRow("full id") << "/seat/12";
    }
    void clearSeatSendsTheFullSeatId()
    {
        QFETCH(QString, seatId);
        m_fx->backend.route("POST", "/api/pos/cart/clear-seat", Response::json({{"success", true}, {"count", 2}}));
        await(service().clearSeat(seatId));
        QCOMPARE(bodyOf(m_fx->backend.requests().back()), QByteArray(R"({"seatId":"/seat/12"})"));
        // The number comes from count in the answer and the seat is logged in its full form,
        // whichever form the caller used.
        QVERIFY(m_fx->logLines.contains(QStringLiteral("[CartService] clearSeat: cleared 2 carts for /seat/12")));
    }

    void clearSeatFailures()
    {
        m_fx->backend.route("POST", "/api/pos/cart/clear-seat", Response::error(403, "verboten"));
        QCOMPARE(errorText(failureOf(service().clearSeat("12"))), QStringLiteral("Exception: Failed to clear seat: 403"));
        // Plain text with status 200 is a format error. Clearing a seat reads its answer, so a
        // success without JSON does not pass.
        m_fx->backend.route("POST", "/api/pos/cart/clear-seat", Response::text("ok", 200, "text/plain"));
        std::optional<json::FormatError> format;
        QVERIFY(as(failureOf(service().clearSeat("12")), format));
    }

    // A connection that fails raises the socket error as it is, without the "Failed to ..."
    // wording used for a wrong status, so callers can tell an unreachable server from one that
    // refused.
    void unreachableServerRaisesThePlainClientsError()
    {
        CartService offline(QStringLiteral("http://127.0.0.1:1"));
        std::optional<SocketException> socket;
        QVERIFY(as(failureOf(offline.getCart("/seat/1")), socket));
        QVERIFY(as(failureOf(offline.updateCart({.cartId = "c", .items = {}})), socket));
        // Building the service without an address is allowed; the failure comes with the first
        // request and has the same type as for an unreachable server.
        CartService unconfigured(QString{});
        QVERIFY(as(failureOf(unconfigured.getCart("/seat/1")), socket));
    }

    // --- two tills on one back end ---

    void aSaveBasedOnAnOutdatedVersionGetsTheServersCart()
    {
        // Called for its effect, not its result: no route is set in this test, and the fake
        // answers the cart requests from its store.
        m_fx->backend.carts();
        CartService tillA(m_fx->backend.baseUrl());
        CartService tillB(m_fx->backend.baseUrl());

        // Till A opens the empty seat, creates its cart and saves a line.
        QVERIFY(!await(tillA.getCart("/seat/5")));
        // The id is needed for every save that follows; the seat itself is no longer named in
        // them.
        const QString cartId = await(tillA.createCart({.seatId = "/seat/5", .branchId = "/branch/1"}));
        const std::optional<QString> v1 = await(tillA.updateCart({.cartId = cartId, .items = {line("bier", 1)}}));
        QVERIFY(v1);

        // Till B opens the seat and sees that version.
        const std::optional<Cart> seenByB = await(tillB.getCart("5"));
        QVERIFY(seenByB);
        // Till B asked with the bare key "5" and still finds the cart that was created for
        // "/seat/5".
        QCOMPARE(seenByB->id, cartId);
        QCOMPARE(seenByB->updatedAt, *v1);

        // A saves again; B's save, still based on v1, is refused with A's cart.
        const std::optional<QString> v2 =
            await(tillA.updateCart({.cartId = cartId, .items = {line("bier", 2)}, .expectedUpdatedAt = v1}));
        // The version has to change with each save, otherwise B's outdated save could not be told
        // from a current one.
        QVERIFY(v2 && *v2 != *v1);
        std::optional<CartConflictException> conflict;
        // B adds a wine to the single beer it saw at v1. Accepting this would silently undo A's
        // second beer.
        QVERIFY(as(failureOf(tillB.updateCart(
                       {.cartId = cartId, .items = {line("bier", 1), line("wein", 1)}, .expectedUpdatedAt = v1})),
                   conflict));
        // The expected version is the one B sent and the current one is what A got back from its
        // last save.
        QCOMPARE(conflict->expectedUpdatedAt(), v1);
        QCOMPARE(conflict->currentUpdatedAt(), v2);
        QVERIFY(!conflict->message().isEmpty());
        const Cart serverCart = Cart::fromJson(*conflict->currentCart());
        QCOMPARE(serverCart.id, cartId);
        QCOMPARE(serverCart.updatedAt, *v2);
        // The conflict brings A's two beers and no trace of B's wine, so B can put its change on
        // top of this list.
        QCOMPARE(serverCart.items, std::vector<CartItem>{line("bier", 2)});

        // The refused save changed nothing; based on v2, B's save goes through.
        QCOMPARE(await(tillA.getCart("/seat/5"))->items, std::vector<CartItem>{line("bier", 2)});
        // Same service and same cart id as the refused save; the newer version and a list that
        // includes A's change make the difference.
        const std::optional<QString> v3 =
            await(tillB.updateCart({.cartId = cartId, .items = {line("bier", 2), line("wein", 1)}, .expectedUpdatedAt = v2}));
        QVERIFY(v3 && *v3 != *v2);
        QCOMPARE(await(tillA.getCart("/seat/5"))->items.size(), size_t(2));
    }

    // Leaving out the version must not be a way round the check. It is accepted for a cart that
    // has not been saved yet and refused from then on.
    void aSaveWithoutVersionCannotOverwriteAWrittenCart()
    {
        m_fx->backend.carts();
        CartService tillA(m_fx->backend.baseUrl());
        CartService tillB(m_fx->backend.baseUrl());
        // Both tills found the seat empty and create a cart: they get the same one.
        const QString idA = await(tillA.createCart({.seatId = "/seat/8", .branchId = "/branch/1"}));
        const QString idB = await(tillB.createCart({.seatId = "/seat/8", .branchId = "/branch/1"}));
        // Creating a cart for a seat that already has one returns the existing id, so two tills
        // that open a seat at the same time do not end up with separate carts.
        QCOMPARE(idB, idA);
        // The first save of the fresh cart needs no version; the second one
        // without a version would overwrite it and is refused.
        const auto v1 = await(tillA.updateCart({.cartId = idA, .items = {line("cola", 1)}}));
        std::optional<CartConflictException> conflict;
        QVERIFY(as(failureOf(tillB.updateCart({.cartId = idB, .items = {line("fanta", 1)}})), conflict));
        // B sent no version, so there is none to report back, but the current version and cart are
        // still supplied.
        QVERIFY(!conflict->expectedUpdatedAt());
        QCOMPARE(conflict->currentUpdatedAt(), v1);
        QCOMPARE(Cart::fromJson(*conflict->currentCart()).items, std::vector<CartItem>{line("cola", 1)});
    }

    // --- provider ---

    void cartServiceFollowsTheConfiguredServer()
    {
        // Has to be stored before the container is first read, because the configuration takes the
        // address from the preferences at start-up.
        m_fx->platform.preferences().setString("server_url", m_fx->backend.baseUrl());  // read at start-up
        state::ProviderContainer container;
        FakeBackend second;
        auto first = container.read(cartServiceProvider);
        QCOMPARE(first->baseUrl(), m_fx->backend.baseUrl());
        // Repeated reads give the same object as long as the address does not change.
        QCOMPARE(container.read(cartServiceProvider), first);  // kept while the server stays

        container.notifier(serverConfigProvider)->setConfigured(second.baseUrl());
        auto next = container.read(cartServiceProvider);
        QVERIFY(next != first);
        // A different object alone would not be enough; it also has to carry the new address.
        QCOMPARE(next->baseUrl(), second.baseUrl());
        second.route("GET", "/api/pos/cart", Response::json({{"cart", nullptr}}));
        await(next->getCart("/seat/1"));
        // The count on the second back end proves that the request really went there and not to
        // the one from the fixture.
        QCOMPARE(second.requests().size(), size_t(1));
    }
};

// As the test class with Q_OBJECT is declared in this source file, its generated moc code has to
// be included here, after the class.
VPOS_TEST_MAIN(CartServiceTest)
#include "test_cart_service.moc"
