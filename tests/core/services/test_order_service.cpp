/*
 * Runs checkouts of OrderService against a fake back end and checks the bytes sent, the lines
 * logged and the exception that each failed answer ends in. A BackendFixture made anew for each
 * test function and data row holds the back end, the log lines and the fake platform with its
 * clock. Most tests register the checkout route first and then await the checkout or collect its
 * failure; the one about missing answers starts it as a probe instead, because it has to move the
 * clock while the request is pending. The last test goes through a provider container and checks
 * that a new server address gives a new service.
 */
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/providers/order_provider.h"
#include "core/providers/server_config_provider.h"
#include "core/services/order_service.h"
#include "core/utils/log.h"

#include "await.h"
#include "backend_fixture.h"
#include "fake_backend.h"
#include "event_loop.h"
#include "task_probe.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

// QTest keeps the values of a data column by their meta type, so a column of this struct needs it
// declared.
Q_DECLARE_METATYPE(CheckoutRequest)

class OrderServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> m_fx;

    // Needs the fixture, so it can be called only between init and cleanup. In
    // await(service().checkout(...)) the temporary service lives to the end of the full
    // expression, which is after await has returned.
    OrderService service() const { return OrderService(m_fx->backend.baseUrl()); }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<BackendFixture>(); }
    void cleanup() { m_fx.reset(); }

    // The bodies are raw bytes because the order of the keys is part of the contract: seat,
    // payment, cartId, customerId, splitItems, transactionCode, tipAmount, paymentSplits,
    // checkoutStaffId. That is not the order of the struct's fields, as the designated
    // initialisers show by starting with cartId, so a body written in field order would fail.
    void bodyKeepsItsOrderAndLeavesOutWhatIsNotGiven_data()
    {
        QTest::addColumn<CheckoutRequest>("request");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("seat and payment only")
            << CheckoutRequest{.payment = "/payment/cash", .seat = "12"}
            << QByteArray(R"({"seat":"12","payment":"/payment/cash"})");
        // Amounts are written as decimals and counts as integers: the split of 10 goes out as
        // 10.0, the count of 2 as 2.
        QTest::newRow("everything")
            << CheckoutRequest{.cartId = "/cart/3", .checkoutStaffId = "/staff/1", .payment = "/payment/card", .seat = "12",
                               .customerId = "/customer/5",
                               .paymentSplits = std::vector<CheckoutPaymentSplit>{{"/payment/cash", 10}, {"/payment/card", 5.5}},
                               .splitItems = std::vector<CheckoutSplitItem>{{"p1_0", 2}},
                               .tipAmount = 1.5, .transactionCode = "TX-42"}
            << QByteArray(R"({"seat":"12","payment":"/payment/card","cartId":"/cart/3","customerId":"/customer/5",)"
                          R"("splitItems":[{"identifier":"p1_0","count":2}],"transactionCode":"TX-42","tipAmount":1.5,)"
                          R"("paymentSplits":[{"paymentId":"/payment/cash","amount":10.0},{"paymentId":"/payment/card","amount":5.5}],)"
                          R"("checkoutStaffId":"/staff/1"})");
        // An optional that holds an empty list or an empty string counts as not given, but a tip
        // counts as given as soon as it is set. Testing the tip for being non-zero would lose the
        // 0.0.
        QTest::newRow("empty lists and empty staff are left out, a tip of 0 is sent")
            << CheckoutRequest{.cartId = "/cart/3", .checkoutStaffId = "", .payment = "/payment/card", .seat = "12",
                               .paymentSplits = std::vector<CheckoutPaymentSplit>{},
                               .splitItems = std::vector<CheckoutSplitItem>{}, .tipAmount = 0.0}
            << QByteArray(R"({"seat":"12","payment":"/payment/card","cartId":"/cart/3","tipAmount":0.0})");
        // The payment "none" is sent as that word and not left out, and the seat may be a text
        // that is no number.
        QTest::newRow("special booking without method")
            << CheckoutRequest{.cartId = "/cart/3", .checkoutStaffId = "/staff/1", .payment = "none", .seat = "special-bruch-1"}
            << QByteArray(R"({"seat":"special-bruch-1","payment":"none","cartId":"/cart/3","checkoutStaffId":"/staff/1"})");
    }
    void bodyKeepsItsOrderAndLeavesOutWhatIsNotGiven()
    {
        QFETCH(CheckoutRequest, request);
        QFETCH(QByteArray, body);
        m_fx->backend.route("POST", "/api/cart/checkout", Response::json({{"id", "/invoice/1"}}));
        await(service().checkout(request));
        const Request& r = m_fx->backend.requests().back();
        QCOMPARE(r.path, QStringLiteral("/api/cart/checkout"));
        QVERIFY(r.authorized);
        // A comparison of parsed JSON would not notice a changed key order or 10 in place of 10.0.
        QCOMPARE(r.body, body);
    }

    void successGivesTheInvoiceAndLogsEachStep()
    {
        m_fx->backend.route("POST", "/api/cart/checkout",
                         Response::json({{"id", "/invoice/7"}, {"invoiceNumber", 1042}, {"total", 23.5}}));
        const json::Value invoice = await(service().checkout(
            {.cartId = "/cart/3", .payment = "/payment/cash", .seat = "12",
             .splitItems = std::vector<CheckoutSplitItem>{{"a", 1}, {"b", 2}}}));
        QCOMPARE(invoice["id"].toString(), QStringLiteral("/invoice/7"));
        QCOMPARE(invoice["invoiceNumber"].toInt(), 1042);
        const QString url = m_fx->backend.baseUrl() + QStringLiteral("/api/cart/checkout");
        // The whole log is compared, so one line more, one line less or another order fails. The
        // logged body has no checkoutStaffId because none was given.
        QCOMPARE(m_fx->logLines, QStringList({
                            "[OrderService] Processing checkout for seat: 12 with payment: /payment/cash",
                            "[OrderService] Request URL: " + url,
                            "[OrderService] Split checkout: true",
                            "[OrderService] Split items: 2 items",
                            R"([OrderService] Request body: {"seat":"12","payment":"/payment/cash","cartId":"/cart/3",)"
                            R"("splitItems":[{"identifier":"a","count":1},{"identifier":"b","count":2}]})",
                            "[OrderService] Response status: 200",
                            R"([OrderService] Response body: {"id":"/invoice/7","invoiceNumber":1042,"total":23.5})",
                            "[OrderService] Checkout successful: /invoice/7",
                        }));
    }

    // The text column holds the complete error text. With an empty body the separator stays, so
    // the 502 row ends in " - " with its trailing space.
    void failuresCarryStatusAndBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << 400 << QByteArray(R"({"error":"Warenkorb leer"})")
                                 << R"(Exception: Failed to process checkout: 400 - {"error":"Warenkorb leer"})";
        QTest::newRow("201 is not 200") << 201 << QByteArray("{}") << "Exception: Failed to process checkout: 201 - {}";
        QTest::newRow("server error without body") << 502 << QByteArray() << "Exception: Failed to process checkout: 502 - ";
    }
    void failuresCarryStatusAndBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        m_fx->backend.route("POST", "/api/cart/checkout", Response::text(answer, status, "application/json"));
        const std::exception_ptr failure = failureOf(service().checkout({.payment = "p", .seat = "1"}));
        QCOMPARE(errorText(failure), text);
        // Cuts the status and body out of the expected text, for example "201 - {}" from the
        // second row, because the log line of the refusal carries the same part behind another
        // prefix.
        const QString detail = text.mid(QStringLiteral("Exception: Failed to process checkout: ").size());
        QVERIFY(m_fx->logLines.contains("[OrderService] Checkout failed: " + detail));
        // A refused checkout leaves two lines: first the one with the status, then, as the last of
        // all, the one with the exception.
        QCOMPARE(m_fx->logLines.last(), "[OrderService] Checkout exception: " + text);
    }

    // "[1]" is valid JSON with status 200, so it gets past the status check and the parser; what
    // fails is that the invoice has to be an object.
    void anAnswerThatIsNoObjectFails()
    {
        m_fx->backend.route("POST", "/api/cart/checkout", Response::text("[1]", 200, "application/json"));
        std::optional<json::FormatError> format;
        QVERIFY(as(failureOf(service().checkout({.payment = "p", .seat = "1"})), format));
        QVERIFY(m_fx->logLines.last().startsWith(QStringLiteral("[OrderService] Checkout exception: FormatException")));
    }

    // A checkout whose outcome is unknown (no answer in time, or the
    // connection broke off after the request went out) may have been booked:
    // both take the time-out's way and are never sent again. One that never
    // reached the server is an ordinary network failure.
    void checkoutsWithoutAnAnswer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("unknown");
        QTest::addColumn<QString>("message");
        QTest::newRow("silent for 30 s") << "silent" << true << "Keine Antwort vom Server nach 30 s.";
        QTest::newRow("reset after the request arrived") << "reset" << true << "Die Verbindung zum Server brach ab";
        QTest::newRow("nobody listening") << "closed" << false << "";
    }
    void checkoutsWithoutAnAnswer()
    {
        QFETCH(QString, server);
        QFETCH(bool, unknown);
        QFETCH(QString, message);
        Response answer;
        // In the "closed" row neither flag is set and the route would answer normally. The request
        // goes to another address, so the back end must count none.
        answer.never = server == QLatin1String("silent");
        answer.dropConnection = server == QLatin1String("reset");
        m_fx->backend.route("POST", "/api/cart/checkout", answer);
        OrderService orders(server == QLatin1String("closed") ? closedPortAddress() : m_fx->backend.baseUrl());
        // Started without waiting, since awaiting it here would block before the clock could be
        // moved. The service is a named local, so it outlives the running task.
        auto probe = startTask(orders.checkout({.cartId = "/cart/3", .payment = "p", .seat = "1"}));
        if (answer.never) {
            // The time moves only after the request has arrived, so that the time-out hits a
            // checkout which the server may already have booked.
            QTRY_COMPARE(m_fx->backend.requests().size(), size_t(1));  // the request is on the server
            m_fx->platform.clock().advance(29s);
            // 29 s have passed and the task must still wait; the next step makes it exactly 30 s.
            // Processing events here lets a time-out that came too early show itself.
            processEvents(20);
            QVERIFY(!probe->done);
            m_fx->platform.clock().advance(1s);
        }
        QTRY_VERIFY(probe->done);

        std::optional<OutcomeUnknownException> outcomeUnknown;
        std::optional<SocketException> socket;
        if (unknown) {
            QVERIFY2(as(probe->error, outcomeUnknown), qPrintable(errorText(probe->error)));
            // The back end may have booked it: the message says so and does
            // not claim that nothing happened.
            QVERIFY(outcomeUnknown->message().startsWith(message));
            QVERIFY(outcomeUnknown->message().contains(QStringLiteral("möglicherweise trotzdem gebucht")));
            // The same error must match both types, so that a caller which only knows
            // TimeoutException still catches it.
            std::optional<TimeoutException> timeout;
            QVERIFY(as(probe->error, timeout));
            QVERIFY(m_fx->logLines.last().startsWith(QStringLiteral("[OrderService] Checkout exception: TimeoutException: ")));
        } else {
            QVERIFY(!as(probe->error, outcomeUnknown));
            QVERIFY2(as(probe->error, socket), qPrintable(errorText(probe->error)));
        }
        // Gives a repeated request the time and the event loop turns to appear. The count stays 1,
        // or 0 where nobody listened.
        m_fx->platform.clock().advance(60s);
        processEvents(50);
        QCOMPARE(m_fx->backend.requests().size(), size_t(server == QLatin1String("closed") ? 0 : 1));
    }

    void orderServiceFollowsTheConfiguredServer()
    {
        // The address is stored before the container exists, so the first read of the provider
        // already finds it.
        m_fx->platform.preferences().setString("server_url", m_fx->backend.baseUrl());
        state::ProviderContainer container;
        FakeBackend second;
        const auto first = container.read(orderServiceProvider);
        QCOMPARE(first->baseUrl(), m_fx->backend.baseUrl());
        // Without a change of address the same instance comes back; a new one appears only after
        // setConfigured. The second back end just lends its address and receives no checkout.
        QCOMPARE(container.read(orderServiceProvider), first);
        container.notifier(serverConfigProvider)->setConfigured(second.baseUrl());
        const auto next = container.read(orderServiceProvider);
        QVERIFY(next != first);
        QCOMPARE(next->baseUrl(), second.baseUrl());
    }
};

VPOS_TEST_MAIN(OrderServiceTest)
#include "test_order_service.moc"
