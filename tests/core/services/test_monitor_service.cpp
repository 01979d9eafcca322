// The kitchen monitor's completion request: its path and body, what counts as
// done, and how the failures reach the caller.
#include "core/error/exceptions.h"
#include "core/network/api_error.h"
#include "core/providers/monitor_provider.h"

#include "await.h"
#include "data_services_fixture.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

// QtTest runs init and cleanup around each test function and each data row, so the routes and the
// recorded requests of one row are gone before the next.
class MonitorServiceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DataServicesFixture> f;

private Q_SLOTS:
    void init() { f = std::make_unique<DataServicesFixture>(); }
    void cleanup() { f.reset(); }

    void completePostsTheCartId()
    {
        f->backend.route("POST", "/api/pos/monitor/complete", Response::json({{"success", true}}));
        auto container = f->makeContainer();
        await(container->read(monitorServiceProvider)->completeCart(QStringLiteral("/cart/7")));
        const auto requests = f->backend.requestsTo(QStringLiteral("/api/pos/monitor/complete"));
        QCOMPARE(requests.size(), std::size_t(1));
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QVERIFY(requests[0].authorized);
        // Compared as parsed JSON, so key order and spacing do not count here. The id goes out
        // with its "/cart/" prefix.
        QCOMPARE(*requests[0].json(), (Json{{"cartId", "/cart/7"}}));
    }

    // The statuses fall into two groups: 202 and 204 end in a ServiceException whose message
    // carries the number, while 404, 409 and 500 arrive as the client's ApiError. The message
    // stays empty in those three rows because it is not compared there.
    void onlyStatus200Completes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("apiError");     // the client's own error, passed through
        QTest::addColumn<QString>("message");   // else the general failure's message
        QTest::newRow("202") << 202 << false << "Failed to complete cart: 202";
        QTest::newRow("204") << 204 << false << "Failed to complete cart: 204";
        QTest::newRow("404") << 404 << true << "";
        QTest::newRow("409") << 409 << true << "";
        QTest::newRow("500") << 500 << true << "";
    }
    void onlyStatus200Completes()
    {
        QFETCH(int, status);
        QFETCH(bool, apiError);
        QFETCH(QString, message);
        // Except for 204, the body claims success in each row, which shows that the status decides
        // and not the body.
        f->backend.route("POST", "/api/pos/monitor/complete",
                         status == 204 ? Response::empty(204) : Response::json({{"success", true}}, status));
        MonitorService service(std::make_shared<ApiClient>());
        const std::exception_ptr error = failureOf(service.completeCart(QStringLiteral("/cart/7")));
        QVERIFY(error);
        std::optional<ApiError> api;
        std::optional<ServiceException> general;
        if (apiError) {
            QVERIFY(as<ApiError>(error, api));
            QCOMPARE(api->statusCode(), status);
        } else {
            QVERIFY(as<ServiceException>(error, general));
            QCOMPARE(general->message(), message);
            QCOMPARE(general->toText(), QStringLiteral("Exception: ") + message);
        }
    }

    void noConnectionPassesThrough()
    {
        // The closed port replaces the fixture's address before the client is built. No answer
        // means no status, so the error is told by its kind.
        ApiConfig::setConfiguredAddress(closedPortAddress());
        MonitorService service(std::make_shared<ApiClient>());
        std::optional<ApiError> api;
        QVERIFY(as<ApiError>(failureOf(service.completeCart(QStringLiteral("/cart/7"))), api));
        QCOMPARE(api->kind(), ApiErrorKind::ConnectionError);
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a source
// file.
VPOS_TEST_MAIN(MonitorServiceTest)
#include "test_monitor_service.moc"
