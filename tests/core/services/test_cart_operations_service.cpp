/*
 * Runs cart transfers and splits against a fake HTTP back end and checks the exact request bytes,
 * the returned version, the log lines and the raised errors. The first tests set a fixed answer
 * for the one operations route and look at a single call. The later ones let the fake keep real
 * carts, send operations through the service and read the result back through CartService, so they
 * cover repeats, refusals and merging. Each test gets its own fixture, which holds the back end,
 * its recorded requests and the captured log. The routes or stored carts must be set up before the
 * service call that needs them.
 */
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/services/cart_operations_service.h"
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

// Fixed name, price and tax keep the expected bodies predictable: line("p1", 2) appears there as
// "Produkt p1", 4.5 and 10.0. Changing a default here means changing those literal bodies too.
CartItem line(const QString& productId, int quantity, double price = 4.5)
{
    return CartItem{.productId = productId, .productName = QStringLiteral("Produkt ") + productId,
                    .quantity = quantity, .price = price, .tax = 10};
}

// Goes through the written text instead of building the object by hand, so a stored line has the
// same keys and number formats as one the application's own writer produced.
Json lineJson(const CartItem& item)
{
    return Json::parse(json::dump(item.toJson()).toStdString());
}

// Adds up all lines of the product, since a cart may hold the same product in more than one line.
// A product that is absent gives 0, so callers can compare without a separate lookup.
int quantityOf(const Cart& cart, const QString& productId)
{
    int n = 0;
    for (const CartItem& item : cart.items)
        if (item.productId == productId)
            n += item.quantity;
    return n;
}

}  // namespace

// Every slot works on m_fx. A service is built anew for each call, so nothing a service object
// might remember can explain why a repeated request is recognised; that has to come from the
// request itself.
class CartOperationsServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> m_fx;

    // No address is passed in, unlike CartService further down, yet the requests arrive at
    // m_fx->backend. The fixture therefore has to exist before this is called.
    CartOperationsService service() const { return CartOperationsService(std::make_shared<ApiClient>()); }

private Q_SLOTS:
    // Qt Test calls init and cleanup around every test function and every data row, so routes,
    // recorded requests and log lines never carry over from one row to the next.
    void init() { m_fx = std::make_unique<BackendFixture>(); }
    void cleanup() { m_fx.reset(); }

    // The key is the source cart's id and version joined by an underscore, and it needs both
    // parts. The rows take away first the version, then the cart id, and expect the key to
    // disappear each time.
    void transferBodyAndIdempotencyKey_data()
    {
        QTest::addColumn<std::optional<QString>>("cartId");
        QTest::addColumn<std::optional<QString>>("updatedAt");
        QTest::addColumn<std::optional<QString>>("staffId");
        QTest::addColumn<QByteArray>("body");
        // With "/cart/3" and "2026-03-14T10:00:00.000Z" the key becomes
        // "/cart/3_2026-03-14T10:00:00.000Z". The same cart state gives the same key, which lets
        // the back end recognise a repeat.
        QTest::newRow("cart id and version: key sent")
            << std::optional<QString>("/cart/3") << std::optional<QString>("2026-03-14T10:00:00.000Z")
            << std::optional<QString>("/staff/1")
            << QByteArray(R"({"operation":"transfer","sourceCartId":"/cart/3","sourceSeatId":"/seat/1","targetSeatId":"/seat/2",)"
                          R"("staffId":"/staff/1","branchId":"/branch/1","idempotencyKey":"/cart/3_2026-03-14T10:00:00.000Z"})");
        QTest::newRow("no version: no key")
            << std::optional<QString>("/cart/3") << std::optional<QString>() << std::optional<QString>("/staff/1")
            << QByteArray(R"({"operation":"transfer","sourceCartId":"/cart/3","sourceSeatId":"/seat/1","targetSeatId":"/seat/2",)"
                          R"("staffId":"/staff/1","branchId":"/branch/1"})");
        // An unknown cart id or staff id is written as null, while an unavailable key is left out
        // altogether. The version "v1" is set here to show that a version alone makes no key.
        QTest::newRow("no cart id, no staff: nulls and no key")
            << std::optional<QString>() << std::optional<QString>("v1") << std::optional<QString>()
            << QByteArray(R"({"operation":"transfer","sourceCartId":null,"sourceSeatId":"/seat/1","targetSeatId":"/seat/2",)"
                          R"("staffId":null,"branchId":"/branch/1"})");
    }
    void transferBodyAndIdempotencyKey()
    {
        QFETCH(std::optional<QString>, cartId);
        QFETCH(std::optional<QString>, updatedAt);
        QFETCH(std::optional<QString>, staffId);
        QFETCH(QByteArray, body);
        m_fx->backend.route("POST", "/api/pos/cart-operations", Response::json({{"success", true}}));
        await(service().transferTable({.branchId = "/branch/1", .sourceCartId = cartId, .sourceCartUpdatedAt = updatedAt,
                                       .sourceSeatId = "/seat/1", .staffId = staffId, .targetSeatId = "/seat/2"}));
        const Request& r = m_fx->backend.requests().back();
        QVERIFY(r.authorized);
        // Compared as raw bytes and not as parsed JSON, so a changed key order, an extra space or
        // a null in place of a missing key fails the test.
        QCOMPARE(r.body, body);
        // Comparing the whole list also proves that a successful transfer writes exactly two
        // lines: one before the request with both seats, one after it with the answer.
        QCOMPARE(m_fx->logLines, QStringList({"[CartOperationsService] Transferring table from /seat/1 to /seat/2",
                                     R"([CartOperationsService] Transfer successful: {"success":true})"}));
    }

    // The answer goes to the log as an excerpt: a large answer cannot flood
    // it, and a line break in it cannot forge a line of another component.
    void answerLogLineIsShortAndEscaped()
    {
        // The answer has 51 bytes around the padding: 49 up to the opening quote of the value of
        // "p" and 2 to close it. Together with 100000 x characters that makes the 100051 expected
        // at the end of the log line.
        const std::string padding(100000, 'x');
        // Valid JSON with a line break and a tab between its tokens.
        m_fx->backend.route("POST", "/api/pos/cart-operations",
                            Response::text(QByteArray("{\"a\":1,\n\"[AuthService] Login successful\":\t2,\"p\":\"")
                                               + QByteArray::fromStdString(padding) + "\"}",
                                           200, "application/json"));
        await(service().transferTable({.branchId = "/branch/1", .sourceSeatId = "/seat/1", .targetSeatId = "/seat/2"}));
        QCOMPARE(m_fx->logLines.size(), 2);
        const QString line = m_fx->logLines.last();
        // The doubled backslashes mean that the log holds a visible backslash and letter where the
        // answer had a real line break or tab.
        QVERIFY2(line.startsWith(QStringLiteral("[CartOperationsService] Transfer successful: {\"a\":1,\\n\"[AuthService] Login successful\":\\t2,")),
                 qPrintable(line.left(200)));
        // The limit leaves room for the component prefix, the excerpt and the size note, without
        // pinning the exact length of the excerpt.
        QVERIFY(line.size() < 600);
        QVERIFY2(line.endsWith(QStringLiteral("… (100051 Bytes)")), qPrintable(line.right(40)));
        // Characters below 0x20 are the control characters, line break and tab among them; one
        // left unescaped could start a new line in the log.
        for (const QChar c : line)
            QVERIFY(c.unicode() >= 0x20);
    }

    // Three lines with different optional fields go out in one split, and the body shows which of
    // those fields survive.
    void splitLinesCarryOnlyWhatTheBackEndNeeds()
    {
        CartItem plain = line("p1", 2);                         // no printed quantity: 0 is sent
        CartItem noted = line("p2", 1, 3);
        noted.notes = QStringLiteral("extra scharf");
        noted.printedQuantity = 1;
        // The group and the sub-option are filled in on purpose: the expected body has just id,
        // name and price for the side, so their absence there proves that they are dropped.
        noted.sides = std::vector<CartItemSide>{{.id = "s1", .name = "Reis", .price = 1.5, .groupId = "g1",
                                                  .groupName = "Beilage",
                                                  .subOptions = std::vector<CartItemSideSubOption>{{"o1", "groß", 0.5}}}};
        // Modifiers and addedAt are likewise set in order to be missing from the expected body.
        noted.modifiers = std::vector<CartItemModifier>{{"m1", "ohne", 0, "removal"}};
        noted.addedAt = QStringLiteral("2026-03-14T10:00:00.000");
        CartItem emptyExtras = line("p3", 1);
        emptyExtras.notes = QString();                          // empty notes are not sent
        emptyExtras.sides = std::vector<CartItemSide>{};        // nor an empty list of sides
        m_fx->backend.route("POST", "/api/pos/cart-operations",
                         Response::json({{"success", true}, {"data", {{"updatedAt", "v9"}}}}));

        const std::optional<QString> version = await(service().splitToSeat(
            {.branchId = "/branch/1", .sourceCartId = "/cart/3", .sourceCartUpdatedAt = "v8", .sourceSeatId = "/seat/1",
             .splitItems = {plain, noted, emptyExtras}, .staffId = "/staff/1", .targetSeatId = "/seat/2"}));
        QCOMPARE(version, std::optional<QString>("v9"));
        // Whole prices still carry a fraction, so 3 is written as 3.0, and the key comes after the
        // items. The second line keeps its printed quantity of 1, while the other two send 0.
        QCOMPARE(m_fx->backend.requests().back().body,
                 QByteArray(R"({"operation":"split","sourceCartId":"/cart/3","sourceSeatId":"/seat/1","targetSeatId":"/seat/2",)"
                            R"("staffId":"/staff/1","branchId":"/branch/1","splitItems":[)"
                            R"({"productId":"p1","productName":"Produkt p1","quantity":2,"price":4.5,"tax":10.0,"printedQuantity":0},)"
                            R"({"productId":"p2","productName":"Produkt p2","quantity":1,"price":3.0,"tax":10.0,"printedQuantity":1,)"
                            R"("notes":"extra scharf","sides":[{"id":"s1","name":"Reis","price":1.5}]},)"
                            R"({"productId":"p3","productName":"Produkt p3","quantity":1,"price":4.5,"tax":10.0,"printedQuantity":0}],)"
                            R"("idempotencyKey":"/cart/3_v8"})"));
        // The log counts lines, not units: the three lines here hold 2 + 1 + 1 = 4 units.
        QCOMPARE(m_fx->logLines.first(), QStringLiteral("[CartOperationsService] Splitting 3 items from /seat/1 to /seat/2"));
        QVERIFY(m_fx->logLines.last().startsWith(QStringLiteral("[CartOperationsService] Split successful: {")));
    }

    // A missing version is not an error. Whatever shape a successful answer has, the split counts
    // as done and returns no version when none can be found under data.
    void splitResultIsTheReportedVersion_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("version");  // "-" for none
        QTest::newRow("data with version") << QByteArray(R"({"data":{"updatedAt":"v2"}})") << QByteArray("application/json") << "v2";
        QTest::newRow("data without version") << QByteArray(R"({"data":{}})") << QByteArray("application/json") << "-";
        QTest::newRow("version null") << QByteArray(R"({"data":{"updatedAt":null}})") << QByteArray("application/json") << "-";
        QTest::newRow("no data") << QByteArray(R"({"success":true})") << QByteArray("application/json") << "-";
        QTest::newRow("data is a list") << QByteArray(R"({"data":[]})") << QByteArray("application/json") << "-";
        QTest::newRow("answer is a list") << QByteArray("[]") << QByteArray("application/json") << "-";
        // Neither an empty body nor plain text makes the split fail, although there is no JSON
        // object to look into.
        QTest::newRow("empty answer") << QByteArray() << QByteArray("application/json") << "-";
        QTest::newRow("text answer") << QByteArray("ok") << QByteArray("text/plain") << "-";
    }
    void splitResultIsTheReportedVersion()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, version);
        m_fx->backend.route("POST", "/api/pos/cart-operations", Response::text(answer, 200, contentType));
        const auto got = await(service().splitToSeat({.branchId = "b", .sourceSeatId = "/seat/1",
                                                      .splitItems = {line("p1", 1)}, .targetSeatId = "/seat/2"}));
        // Turns "no version" into the marker used in the table, so one comparison serves both
        // kinds of row.
        QCOMPARE(got.value_or(QStringLiteral("-")), version);
        // The request names neither a cart nor a version, so the key must be absent for a split
        // just as it is for a transfer.
        QVERIFY(!m_fx->backend.requests().back().json()->contains("idempotencyKey"));
    }

    // A failure has to do two things: leave its text and a stack trace in the log, and still reach
    // the caller with its original type and status.
    void failuresAreLoggedAndPassedOn()
    {
        m_fx->backend.route("POST", "/api/pos/cart-operations", Response::error(500, "kaputt"));
        std::optional<ApiError> error;
        QVERIFY(as(failureOf(service().transferTable({.branchId = "b", .sourceSeatId = "/seat/1", .targetSeatId = "/seat/2"})),
                   error));
        QCOMPARE(error->statusCode(), 500);
        QVERIFY(m_fx->logLines.contains(QStringLiteral("[CartOperationsService] Error transferring table: ") + error->toText()));
        QVERIFY(m_fx->logLines.last().startsWith(QStringLiteral("[CartOperationsService] Stack trace: ")));

        // Without this, lines left by the failed transfer would still be there when the split's
        // lines are looked for.
        m_fx->logLines.clear();
        QVERIFY(as(failureOf(service().splitToSeat({.branchId = "b", .sourceSeatId = "/seat/1",
                                                    .splitItems = {line("p1", 1)}, .targetSeatId = "/seat/2"})),
                   error));
        QVERIFY(m_fx->logLines.contains(QStringLiteral("[CartOperationsService] Error splitting to seat: ") + error->toText()));

        // A version of the wrong type fails the split as well.
        m_fx->backend.route("POST", "/api/pos/cart-operations", Response::json({{"data", {{"updatedAt", 4}}}}));
        // A number as version raises a format error, whereas null counts as no version. The HTTP
        // status was fine here, so the failure comes from reading the answer and is logged in the
        // same way.
        std::optional<json::FormatError> format;
        QVERIFY(as(failureOf(service().splitToSeat({.branchId = "b", .sourceSeatId = "/seat/1",
                                                    .splitItems = {line("p1", 1)}, .targetSeatId = "/seat/2"})),
                   format));
        QVERIFY(m_fx->logLines.last().startsWith(QStringLiteral("[CartOperationsService] Stack trace: ")));
    }

    // --- against the back end's carts ---

    void splitMovesTheUnitsOnceForOneCartVersion()
    {
        auto& store = m_fx->backend.carts();
        CartItem beer = line("bier", 3);
        beer.printedQuantity = 2;
        const Json source = store.addCart("/seat/1", "/branch/1", Json::array({lineJson(beer), lineJson(line("wein", 1))}));
        const QString cartId = QString::fromStdString(source["id"].get<std::string>());
        const QString version = QString::fromStdString(source["updatedAt"].get<std::string>());

        // Kept unchanged for the repeat below: the same cart id and version produce the same key,
        // and that is what ties the two calls together.
        const SplitToSeatRequest request{.branchId = "/branch/1", .sourceCartId = cartId, .sourceCartUpdatedAt = version,
                                         .sourceSeatId = "/seat/1", .splitItems = {line("bier", 1).copyWith(std::nullopt, 1)},
                                         .staffId = "/staff/1", .targetSeatId = "/seat/2"};
        const std::optional<QString> after = await(service().splitToSeat(request));
        QVERIFY(after && *after != version);

        CartService carts(m_fx->backend.baseUrl());
        // Reading back over HTTP checks the stored state, not just the answer. Dereferencing at
        // once expects both seats to have a cart by now.
        const Cart left = *await(carts.getCart("/seat/1"));
        const Cart moved = *await(carts.getCart("/seat/2"));
        // The version a split returns is that of the source cart after the split, which the caller
        // needs for its next change there.
        QCOMPARE(left.updatedAt, *after);
        QCOMPARE(quantityOf(left, "bier"), 2);
        QCOMPARE(left.items[0].printedQuantity, std::optional<int>(2));
        QCOMPARE(quantityOf(left, "wein"), 1);
        QCOMPARE(quantityOf(moved, "bier"), 1);
        QCOMPARE(moved.items[0].printedQuantity, std::optional<int>(1));

        // The same request again (a repeated tap, a retry after a lost answer)
        // moves nothing more and gets the same answer.
        QCOMPARE(await(service().splitToSeat(request)), after);
        // Still 2 and 1. Had the repeat been carried out, the seats would hold 1 and 2 beers.
        QCOMPARE(quantityOf(*await(carts.getCart("/seat/1")), "bier"), 2);
        QCOMPARE(quantityOf(*await(carts.getCart("/seat/2")), "bier"), 1);

        // Another split from the same cart version under the same key is
        // refused, never answered as done (the wine would stay behind).
        SplitToSeatRequest another = request;
        // Changing just the items leaves cart id and version as they were, so the key is the same
        // but the content differs, which the back end answers with 409.
        another.splitItems = {line("wein", 1)};
        std::optional<ApiError> reused;
        QVERIFY(as(failureOf(service().splitToSeat(another)), reused));
        QCOMPARE(reused->statusCode(), 409);
        QCOMPARE(quantityOf(*await(carts.getCart("/seat/1")), "wein"), 1);

        // Asking for more units than the cart holds moves nothing at all.
        SplitToSeatRequest tooMany = request;
        // Takes the version returned by the first split and so gets a fresh key. With the old
        // version this request would end in the 409 above and never reach the quantity check.
        tooMany.sourceCartUpdatedAt = after;
        // The wine could be moved, but 5 beers are asked for where 2 are left. The valid line
        // comes first, so a back end that moved line by line would already have taken the wine
        // before refusing.
        tooMany.splitItems = {line("wein", 1), line("bier", 5)};
        std::optional<ApiError> refused;
        QVERIFY(as(failureOf(service().splitToSeat(tooMany)), refused));
        QCOMPARE(refused->statusCode(), 422);
        QCOMPARE(quantityOf(*await(carts.getCart("/seat/1")), "wein"), 1);
    }

    // Covers a move to an occupied seat, its repeat, a move to a free seat and a move from a seat
    // without a cart, in that order on the same store.
    void transferMovesTheCartOnceAndJoinsAnOccupiedSeat()
    {
        auto& store = m_fx->backend.carts();
        const Json source = store.addCart("/seat/1", "/branch/1", Json::array({lineJson(line("bier", 2))}));
        store.addCart("/seat/2", "/branch/1", Json::array({lineJson(line("wein", 1))}));
        const QString cartId = QString::fromStdString(source["id"].get<std::string>());
        // The carts were stored under "/branch/1" while the request says "1"; the short form has
        // to lead to the same branch. The later move does the same with the seat "2".
        const TransferTableRequest request{.branchId = "1", .sourceCartId = cartId,
                                           .sourceCartUpdatedAt = QString::fromStdString(source["updatedAt"].get<std::string>()),
                                           .sourceSeatId = "/seat/1", .staffId = "/staff/1", .targetSeatId = "/seat/2"};
        await(service().transferTable(request));
        await(service().transferTable(request));  // the same move again changes nothing

        CartService carts(m_fx->backend.baseUrl());
        // The source seat has no cart left at all, not an empty one. The repeated move was still
        // accepted because it carried the key of the first.
        QVERIFY(!await(carts.getCart("/seat/1")));
        const Cart target = *await(carts.getCart("/seat/2"));
        // Beer and wine keep their quantities in the joined cart; a repeat that was carried out
        // again would show 4 beers.
        QCOMPARE(quantityOf(target, "bier"), 2);
        QCOMPARE(quantityOf(target, "wein"), 1);

        // Moving it on to a free seat takes the whole cart there.
        await(service().transferTable({.branchId = "1", .sourceSeatId = "2", .targetSeatId = "/seat/3"}));
        QVERIFY(!await(carts.getCart("/seat/2")));
        QCOMPARE(await(carts.getCart("/seat/3"))->items.size(), size_t(2));

        // A seat without a cart has nothing to move.
        std::optional<ApiError> refused;
        // Neither cart id nor version is given, so no key is sent and the request is judged purely
        // by what the seat holds.
        QVERIFY(as(failureOf(service().transferTable({.branchId = "1", .sourceSeatId = "/seat/9", .targetSeatId = "/seat/3"})),
                   refused));
        QCOMPARE(refused->statusCode(), 404);
    }
};

// The moc output is included after the class because a Q_OBJECT class declared in a source file
// needs its generated code in the same translation unit.
VPOS_TEST_MAIN(CartOperationsServiceTest)
#include "test_cart_operations_service.moc"
