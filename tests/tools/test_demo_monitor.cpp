// The kitchen monitor against the demo back end: an order sent from a till
// keeps its lines pending until the monitor's "Erledigt", which marks the
// whole cart as made and leaves the table open for its bill; a later round on
// the same table shows only its new lines; and the refusals of the request.
#include "demo_backend.h"

#include "core/config/api_config.h"
#include "core/models/map_data.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/services/cart_service.h"
#include "core/services/monitor_service.h"
#include "core/error/exceptions.h"

#include "await.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

CartItem line(const char* product, const char* name, int quantity, double tax)
{
    return CartItem{.productId = QString::fromLatin1(product), .productName = QString::fromUtf8(name), .quantity = quantity,
                    .price = 9.5, .tax = tax, .printedQuantity = quantity};
}

QByteArray body(const Json& json) { return QByteArray::fromStdString(json.dump()); }
QByteArray cartBody(const QString& cartId) { return body(Json{{"cartId", cartId.toStdString()}}); }

// Pending as the monitor reads it: accepted below ordered.
int pending(const CartItem& item) { return item.quantity - item.acceptedQuantity.value_or(0); }

}  // namespace

class DemoMonitorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<demo::DemoBackend> m_demo;

    std::optional<Cart> cartOf(const QString& cartId)
    {
        const PlainResponse answer = await(
            PlainHttp::get(QUrl(m_demo->baseUrl() + "/api/pos/map-data?branchId=wien"), ApiClient::authHeaders(), 10000ms));
        for (const Cart& cart : MapData::fromJson(answer.json()).carts)
            if (cart.id == cartId)
                return cart;
        return std::nullopt;
    }
    int postComplete(const QByteArray& body)
    {
        return await(PlainHttp::send("POST", QUrl(m_demo->baseUrl() + "/api/pos/monitor/complete"), ApiClient::authHeaders(),
                                     body, 10000ms))
            .statusCode;
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1());
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(m_demo->baseUrl());
    }
    void cleanup()
    {
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void aSentOrderWaitsForTheMonitorThenStaysOpenForItsBill()
    {
        CartService carts(m_demo->baseUrl());
        const QString seat = QStringLiteral("/seat/wien-t3");
        QVERIFY(!await(carts.getCart(seat)));
        const QString cartId = await(carts.createCart({seat, QStringLiteral("/branch/wien"), QStringLiteral("/staff/1001"),
                                                       QStringLiteral("Anna Berger")}));
        // "Absenden" in monitor mode: the lines go out as printed, status "checkout".
        const std::optional<QString> sent = await(carts.updateCart(
            {cartId, {line("/product/schnitzel", "Wiener Schnitzel", 2, 10), line("/product/bier", "Märzen", 3, 20)},
             QStringLiteral("checkout"), std::nullopt}));
        std::optional<Cart> cart = cartOf(cartId);
        QVERIFY(cart);
        QCOMPARE(cart->status, QStringLiteral("checkout"));
        QCOMPARE(pending(cart->items[0]), 2);
        QCOMPARE(pending(cart->items[1]), 3);

        MonitorService monitor(std::make_shared<ApiClient>());
        await(monitor.completeCart(cartId));
        cart = cartOf(cartId);
        QVERIFY(cart);  // still on the map: the table is not paid
        QCOMPARE(cart->status, QStringLiteral("checkout"));
        QCOMPARE(pending(cart->items[0]), 0);
        QCOMPARE(pending(cart->items[1]), 0);
        QVERIFY(cart->updatedAt != *sent);  // a new version: a till holding the old one reloads

        // Completing again changes nothing.
        const QString version = cart->updatedAt;
        await(monitor.completeCart(cartId));
        QCOMPARE(cartOf(cartId)->updatedAt, version);

        // A second round on the table: only the new line waits.
        std::vector<CartItem> items = cart->items;
        items.push_back(line("/product/strudel", "Apfelstrudel", 1, 10));
        await(carts.updateCart({cartId, items, QStringLiteral("checkout"), version}));
        cart = cartOf(cartId);
        QCOMPARE(pending(cart->items[0]), 0);
        QCOMPARE(pending(cart->items[1]), 0);
        QCOMPARE(pending(cart->items[2]), 1);
    }

    void refusals()
    {
        QCOMPARE(postComplete(cartBody(QStringLiteral("/cart/unbekannt"))), 404);
        QCOMPARE(postComplete(body(Json::object())), 400);
        QCOMPARE(postComplete(body(Json{{"cartId", 7}})), 400);
        QCOMPARE(postComplete("kein json"), 400);

        // A table that was cleared (closed) is not completed.
        CartService carts(m_demo->baseUrl());
        const QString seat = QStringLiteral("/seat/wien-t3");
        const QString cartId = await(carts.createCart({seat, QStringLiteral("/branch/wien"), std::nullopt, std::nullopt}));
        await(carts.updateCart({cartId, {line("/product/bier", "Märzen", 1, 20)}, QStringLiteral("checkout"), std::nullopt}));
        await(carts.clearSeat(seat));
        QCOMPARE(postComplete(cartBody(cartId)), 409);

        // Without the installation's token nothing happens.
        const PlainResponse anonymous = await(PlainHttp::send("POST", QUrl(m_demo->baseUrl() + "/api/pos/monitor/complete"),
                                                              {{"Content-Type", "application/json"}},
                                                              cartBody(cartId), 10000ms));
        QCOMPARE(anonymous.statusCode, 401);
    }
};

VPOS_TEST_MAIN(DemoMonitorTest)
#include "test_demo_monitor.moc"
