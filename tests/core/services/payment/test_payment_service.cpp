/*
 * Checks how payment methods are loaded over HTTP, from the request to the parsed list or the
 * error text. Each test gets a new platform, fake back end and log from init(). Most then install
 * one answer for the payments address and call load() or failure(), which each run a short-lived
 * service. The last test goes through the provider container instead, to see the service replaced
 * when the server changes.
 */
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/providers/payment_provider.h"
#include "core/providers/server_config_provider.h"
#include "core/services/payment/payment_service.h"
#include "core/utils/log.h"

#include "await.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {
// Each entry names only some of the flags, so reading it also shows that absent flags are
// accepted.
const QByteArray kTwoMethods = R"([{"id":"/payment/bar","name":"Bar","isCash":true,"isDefault":true},
  {"id":"/payment/karte","name":"Karte","isCard":true,"terminalProvider":"zvt","isDisabled":true}])";
}

class PaymentServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeBackend> m_backend;
    QStringList m_log;

    // The temporary service lives until the end of the full expression, so it is still there while
    // await runs the task. Keeping the task for later would outlive it.
    std::vector<PaymentMethod> load() { return await(PaymentService(m_backend->baseUrl()).getPaymentMethods()); }

    // The text of the failure a load ends with.
    QString failure()
    {
        // A load that succeeds gives a null pointer and so an empty text, which no expected error
        // start matches.
        const std::exception_ptr error = failureOf(PaymentService(m_backend->baseUrl()).getPaymentMethods());
        return error ? errorText(error) : QString();
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_backend = std::make_unique<FakeBackend>();
        m_log.clear();
        // The sink writes into a member, so cleanup() removes it before the next test; Qt Test
        // calls cleanup() after a failed test too.
        setLogSink([this](const QString& line) { m_log << line; });
    }
    void cleanup()
    {
        setLogSink(nullptr);
        m_backend.reset();
        m_platform.reset();
    }

    void loadsTheListInTheServersOrder()
    {
        m_backend->route("GET", "/api/pos/payments", Response::text(kTwoMethods, 200, "application/json"));
        const auto methods = load();
        QCOMPARE(methods.size(), size_t(2));
        QCOMPARE(methods[0].id, QStringLiteral("/payment/bar"));
        QVERIFY(methods[0].isCash && methods[0].isDefault);
        // The second entry must stay second: the list keeps the order of the answer.
        QCOMPARE(methods[1].resolvedTerminalProvider(), QStringLiteral("zvt"));
        QVERIFY(methods[1].isDisabled);  // disabled methods stay in the list
        // The exact log shows one start and one result line, and the disabled method is part of
        // the count of 2.
        QCOMPARE(m_log, (QStringList{"[PaymentService] Loading payment methods", "[PaymentService] Loaded 2 payment methods"}));
        QCOMPARE(m_backend->requests().size(), size_t(1));
        QVERIFY(m_backend->requests()[0].authorized);
    }

    void answerShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::newRow("empty list") << QByteArray("[]") << 0;
        QTest::newRow("empty payments") << QByteArray(R"({"payments":[]})") << 0;
        // A missing or null payments key means an empty list, not a failure.
        QTest::newRow("no payments") << QByteArray("{}") << 0;
        QTest::newRow("payments null") << QByteArray(R"({"payments":null})") << 0;
        QTest::newRow("wrapped list") << QByteArray(R"({"payments":)" + kTwoMethods + "}") << 2;
    }
    void answerShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        m_backend->route("GET", "/api/pos/payments", Response::text(body, 200, "application/json"));
        QCOMPARE(int(load().size()), count);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");  // the start of the error text
        QTest::newRow("status 500") << 500 << QByteArray(R"({"error":"x"})") << "Exception: Failed to load payment methods: 500";
        // Only status 200 is accepted: the body is a valid empty list, yet 201 still fails.
        QTest::newRow("status 201") << 201 << QByteArray("[]") << "Exception: Failed to load payment methods: 201";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "FormatException: ";
        QTest::newRow("a number") << 200 << QByteArray("42") << "FormatException: ";
        QTest::newRow("payments a text") << 200 << QByteArray(R"({"payments":"bar"})") << "FormatException: ";
        QTest::newRow("entry not an object") << 200 << QByteArray(R"(["bar"])") << "FormatException: ";
        // The first entry is valid, but the text in isTip of the second fails the whole load; a
        // bad entry is not skipped.
        QTest::newRow("one invalid entry")
            << 200 << QByteArray(R"([{"id":"a","name":"A"},{"id":"b","name":"B","isTip":"ja"}])") << "FormatException: ";
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        m_backend->route("GET", "/api/pos/payments", Response::text(body, status, "application/json"));
        // The fetched column hides the member function of the same name, so the call needs this->.
        const QString text = this->failure();
        QVERIFY2(text.startsWith(failure), qPrintable(text));
        // A failed load must not be logged as a successful one with no methods.
        QVERIFY(!m_log.contains(QStringLiteral("[PaymentService] Loaded 0 payment methods")));
    }

    void invalidEntryIsNamedWithItsPlace()
    {
        try {
            // The first entry is complete and the second has no name. Places count from 0, so the
            // error points to payments[1] and the key name.
            PaymentService::readPaymentMethods(R"({"payments":[{"id":"a","name":"A"},{"id":"b"}]})");
            QFAIL("no format error");
        } catch (const json::FormatError& e) {
            QCOMPARE(e.key(), QStringLiteral("name"));
            QCOMPARE(e.path(), QStringLiteral("payments[1]"));
        }
    }

    void unreachableServerFails()
    {
        // The address is taken before the back end is destroyed; afterwards nothing listens there
        // and the connection fails.
        const QString base = m_backend->baseUrl();
        m_backend.reset();
        const std::exception_ptr error = failureOf(PaymentService(base).getPaymentMethods());
        QVERIFY(error);
        QVERIFY(errorText(error).startsWith(QStringLiteral("SocketException: ")));
    }

    void providerFollowsTheConfiguredServer()
    {
        // Stored before the container exists, because the configured server is read from the
        // preferences.
        m_platform->preferences().setString("server_url", m_backend->baseUrl());  // read at start-up
        state::ProviderContainer container;
        const auto service = container.read(paymentServiceProvider);
        QCOMPARE(service->baseUrl(), m_backend->baseUrl());
        QCOMPARE(container.read(paymentServiceProvider).get(), service.get());  // kept while the server stays

        FakeBackend second;
        // Changing the server makes the next read return a new service with the new address; the
        // one already held is not changed in place.
        container.notifier(serverConfigProvider)->setConfigured(second.baseUrl());
        const auto next = container.read(paymentServiceProvider);
        QVERIFY(next.get() != service.get());
        QCOMPARE(next->baseUrl(), second.baseUrl());
        // The address is set through a static function and would outlast this test, so it is
        // cleared for the ones that follow.
        ApiConfig::setConfiguredAddress(std::nullopt);
    }
};

VPOS_TEST_MAIN(PaymentServiceTest)
#include "test_payment_service.moc"
