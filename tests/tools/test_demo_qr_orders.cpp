// A guest's QR order placed in the demo back end by hand, and what the till's
// QR-order check makes of it against that back end: announced once, printed
// once for the kitchen, recorded as printed in the cart and the booking log.
#include "demo_backend.h"

#include "core/config/api_config.h"
#include "core/json/json.h"
#include "core/models/map_data.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/services/cart_service.h"
#include "core/services/printer_service.h"
#include "core/services/printing/printer_transport.h"
#include "core/services/qr_order_notification_service.h"

#include "await.h"
#include "escpos_decoder.h"
#include "fake_backend.h"
#include "fake_printer.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

// Each test function gets a fresh platform and its own demo back end from init, so an order placed
// in one test or data row is gone in the next.
class DemoQrOrderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    // Built after the platform and released before it; post, map and the checks all take their
    // address from it.
    std::unique_ptr<demo::DemoBackend> m_demo;

    // Blocks until the answer is there or 10 seconds have passed. Without the token only the
    // content type is sent, so the body still counts as JSON and a 401 can be put down to the
    // missing token.
    PlainResponse post(const QString& path, const QByteArray& body, bool withToken = true)
    {
        HeaderList headers = withToken ? ApiClient::authHeaders() : HeaderList{{"Content-Type", "application/json"}};
        return await(PlainHttp::send("POST", QUrl(m_demo->baseUrl() + path), headers, body, 10000ms));
    }
    // Asks the back end anew on each call. The result is a snapshot: an order placed or printed
    // afterwards shows only in the next call's map.
    MapData map()
    {
        const PlainResponse answer = await(
            PlainHttp::get(QUrl(m_demo->baseUrl() + "/api/pos/map-data?branchId=wien"), ApiClient::authHeaders(), 10000ms));
        return MapData::fromJson(answer.json());
    }
    // Returns a pointer into `data`, so the map must outlive it, or null when the seat has no
    // cart. The comparison is exact: it takes the full "/seat/wien-t3", while the order endpoint
    // also accepts the bare "wien-t3".
    const Cart* cartAt(const MapData& data, const QString& seatId)
    {
        for (const Cart& cart : data.carts)
            if (cart.seatId == seatId)
                return &cart;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        // Printer availability is static state that outlives a test, so it is cleared before each
        // one.
        printing::PrinterAvailability::clear();
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1());
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(m_demo->baseUrl());
    }
    void cleanup()
    {
        // Torn down in the reverse order of init. The configured address is global and is taken
        // back too, or it would still point at a server that is gone.
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void aQrOrderIsAnnouncedPrintedAndMarkedOnce()
    {
        FakeNetworkPrinter printer;
        auto service = std::make_shared<QrOrderNotificationService>();
        std::vector<NewQrOrderInfo> announced;
        // One notification service serves all checks, while the map and the cart service are made
        // new for each, so every check sees the back end's current carts.
        auto check = [&] {
            await(service->runCheck(
                {.map = std::make_shared<const MapData>(map()),
                 .cartService = std::make_shared<CartService>(m_demo->baseUrl()),
                 .printer = [&]() -> QCoro::Task<std::optional<PrinterService>> {
                     co_return PrinterService(printer.address(), printer.port());
                 },
                 .announce = [&](const NewQrOrderInfo& order) { announced.push_back(order); },
                 .stillShown = [] { return true; }}));
            // Moves the test clock on, so that no two checks happen at the same moment.
            m_platform->clock().advance(100ms);
        };
        // The demo opens with one QR order (garden table 3): the first check takes it in.
        check();
        // Announcements restart at zero, but the printer keeps its job list. The jobs so far are
        // therefore remembered and later counts are taken relative to them.
        announced.clear();
        const std::size_t seeded = printer.jobs().size();

        // The ids come in both forms, bare and as a path. The second item names no quantity and
        // counts as one, which gives 2 + 1 = 3 articles below; the side is not counted.
        const PlainResponse placed = post("/api/demo/qr-order", R"({"seatId": "wien-t3", "items": [
            {"productId": "radler", "quantity": 2}, {"productId": "/product/apfelstrudel", "sideIds": ["schlagobers"]}]})");
        QCOMPARE(placed.statusCode, 200);
        // Read before the till's check runs, so this shows what the order alone put into the cart.
        const MapData before = map();
        const Cart* cart = cartAt(before, "/seat/wien-t3");
        QVERIFY(cart);
        QCOMPARE(cart->items.size(), std::size_t(2));
        QVERIFY(cart->items[0].orderedViaQR.value_or(false));
        QCOMPARE(cart->items[1].sides->front().name, QStringLiteral("Schlagobers"));

        check();
        QCOMPARE(announced.size(), std::size_t(1));
        QCOMPARE(announced[0].seatId, QStringLiteral("/seat/wien-t3"));
        QCOMPARE(announced[0].articleCount(), 3);
        QCOMPARE(printer.jobs().size(), seeded + 1);
        const PrintedDocument ticket = decodeEscPos(printer.lastJob());
        QCOMPARE(ticket.lines.front().text, QStringLiteral("Tisch: ") + announced[0].seatName);
        QVERIFY(ticket.indexOfLine(QStringLiteral("2x Radler 0,5 l")) >= 0);
        QVERIFY(ticket.indexOfLine(QStringLiteral("1x Apfelstrudel")) >= 0);
        QVERIFY(ticket.indexOfLine(QStringLiteral("  + Schlagobers")) >= 0);
        const MapData after = map();
        // A line without a printed quantity counts as 0 and so fails against its quantity of 2 or
        // 1.
        for (const CartItem& line : cartAt(after, "/seat/wien-t3")->items)
            QCOMPARE(line.printedQuantity.value_or(0), line.quantity);

        // The guest orders one more Radler: the QR line grows, one more ticket of 1.
        QCOMPARE(post("/api/demo/qr-order", R"({"seatId": "/seat/wien-t3"})").statusCode, 200);
        // The order named no items and still raised the first line from 2 to 3. The temporary map
        // lives until the comparison is done, so the pointer into it holds.
        QCOMPARE(cartAt(map(), "/seat/wien-t3")->items[0].quantity, 3);
        check();
        QCOMPARE(announced.size(), std::size_t(2));
        // The new ticket carries only the difference between ordered and printed units, 3 - 2 = 1,
        // hence "1x" and not "3x".
        QCOMPARE(printer.jobs().size(), seeded + 2);
        QVERIFY(decodeEscPos(printer.lastJob()).indexOfLine(QStringLiteral("1x Radler 0,5 l")) >= 0);

        // Nothing new: nothing more.
        check();
        QCOMPARE(printer.jobs().size(), seeded + 2);

        // The booking log says what went to the kitchen.
        const PlainResponse log = await(PlainHttp::get(
            QUrl(m_demo->baseUrl() + "/api/pos/bonier-protokoll?seatId=/seat/wien-t3&activeOnly=true"), ApiClient::authHeaders(), 10000ms));
        int sent = 0;
        for (const json::Value& entry : log.json()["entries"].items())
            sent += entry["action"].toString() == QLatin1String("item-sent-to-kitchen");
        // Two entries match the two tickets, not the three item lines printed on them: 2x Radler
        // and 1x Apfelstrudel, then 1x Radler.
        QCOMPARE(sent, 2);
    }

    void badQrOrdersAreRefused_data()
    {
        // The column names and types must match the QFETCH lines of the test. Ids that lead to
        // nothing expect 404, a malformed body 400.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("status");
        QTest::newRow("no token") << QByteArray(R"({"seatId": "wien-t3"})") << false << 401;
        QTest::newRow("unknown table") << QByteArray(R"({"seatId": "wien-t99"})") << true << 404;
        QTest::newRow("not a table") << QByteArray(R"({"seatId": "kiosk"})") << true << 404;
        QTest::newRow("unknown product") << QByteArray(R"({"seatId": "wien-t3", "items": [{"productId": "kaviar"}]})") << true << 404;
        QTest::newRow("unknown side") << QByteArray(R"({"seatId": "wien-t3", "items": [{"productId": "radler", "sideIds": ["x"]}]})")
                                      << true << 404;
        // A quantity of 0 is refused, whereas a missing one counts as one.
        QTest::newRow("no quantity") << QByteArray(R"({"seatId": "wien-t3", "items": [{"productId": "radler", "quantity": 0}]})")
                                     << true << 400;
        // An object in place of the list is refused, although leaving `items` out altogether is
        // accepted.
        QTest::newRow("items not a list") << QByteArray(R"({"seatId": "wien-t3", "items": {}})") << true << 400;
        QTest::newRow("no seat") << QByteArray(R"({})") << true << 400;
    }
    void badQrOrdersAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, withToken);
        QFETCH(int, status);
        QCOMPARE(post("/api/demo/qr-order", body, withToken).statusCode, status);
        // A refused order leaves no cart behind, even where the table is valid and only the
        // product or side is wrong.
        QVERIFY(!cartAt(map(), "/seat/wien-t3"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here.
VPOS_TEST_MAIN(DemoQrOrderTest)
#include "test_demo_qr_orders.moc"
