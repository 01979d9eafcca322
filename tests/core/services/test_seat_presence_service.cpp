/*
 * Runs the seat presence service against a fake back end and checks both what it sends and how it
 * reads the answers. A test either puts a fixed answer on the presence route or lets the back
 * end's own store reply, then compares recorded requests, parsed responses or the store's list of
 * clients. await() takes an asynchronous call to its result, failureOf() to its failure. Unless a
 * test passes a client id, the service reports under the one id of the process, so expectations
 * use sessionClientId() instead of a literal.
 */
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/providers/cart_provider.h"
#include "core/services/seat_presence_service.h"
#include "core/utils/log.h"

#include "await.h"
#include "event_loop.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QUuid>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// Another device at the seat: the same request with a client id of its own.
json::Object otherDevice(const QString& seatId, const QString& clientId, const QString& staffName)
{
    // staffId is the same for each caller; it is the clientId that makes the back end count a
    // separate device at the seat.
    json::Object body = json::object();
    body["seatId"] = seatId;
    body["clientId"] = clientId;
    body["staffId"] = QStringLiteral("/staff/2");
    body["staffName"] = staffName;
    return body;
}

}  // namespace

class SeatPresenceServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    // Built in the order of these members and released in reverse, so the client goes before the
    // back end it talks to, and the platform goes last.
    std::unique_ptr<FakeBackend> m_backend;
    std::shared_ptr<ApiClient> m_client;

private Q_SLOTS:
    // QtTest calls this before each test function and again for each data row, so routes and
    // recorded requests never carry over.
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_backend = std::make_unique<FakeBackend>();
        // ApiClient takes no address of its own; requests are directed by ApiConfig, so the
        // address has to be in place before a test sends something.
        ApiConfig::setConfiguredAddress(m_backend->baseUrl());
        m_client = std::make_shared<ApiClient>();
    }
    void cleanup()
    {
        m_client.reset();
        m_backend.reset();
        m_platform.reset();
        // The configured address is static and outlives the members above. Left in place, it would
        // point the next user at a back end that has gone.
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    // Two services on two separate clients must report the same id, so the id can belong neither
    // to a service nor to its ApiClient.
    void oneClientIdPerRun()
    {
        const QString id = SeatPresenceService::sessionClientId();
        // QUuid turns malformed text into the null id, so the first check also covers the format;
        // the next two demand a random (version 4) id of the standard layout.
        const QUuid uuid(id);
        QVERIFY(!uuid.isNull());
        QCOMPARE(uuid.version(), QUuid::Random);
        QCOMPARE(uuid.variant(), QUuid::DCE);

        // Echoes the seat it was asked about, so one route can answer both registrations although
        // they name different seats.
        m_backend->route("POST", "/api/pos/seat-presence", [](const Request& r) {
            return Response::json({{"seatId", (*r.json())["seatId"]}, {"clientCount", 1},
                                   {"clients", Json::array()}, {"shouldPoll", false}});
        });
        SeatPresenceService first(m_client);
        SeatPresenceService second(std::make_shared<ApiClient>());
        await(first.registerPresence("/seat/1", "/staff/1", "Anna Berger"));
        await(second.registerPresence("/seat/2", "/staff/1", "Anna Berger"));
        const auto requests = m_backend->requestsTo("/api/pos/seat-presence");
        QCOMPARE(requests.size(), size_t(2));
        // Compared byte for byte: the order seatId, clientId, staffId, staffName and the absence
        // of blanks are part of what is checked. A UUID is plain ASCII, so toLatin1() loses
        // nothing.
        QCOMPARE(requests[0].body, QByteArray(R"({"seatId":"/seat/1","clientId":")") + id.toLatin1() +
                                       QByteArray(R"(","staffId":"/staff/1","staffName":"Anna Berger"})"));
        QCOMPARE(QString::fromStdString((*requests[1].json())["clientId"].get<std::string>()), id);
        QVERIFY(requests[0].authorized);
    }

    void presenceAnswerIsRead()
    {
        // The three entries cover the three forms of isMe: true, left out and false.
        m_backend->route("POST", "/api/pos/seat-presence",
                         Response::json({{"seatId", "/seat/1"},
                                         {"clientCount", 3},
                                         {"clients",
                                          {{{"clientId", "me"}, {"staffId", "/staff/1"}, {"staffName", "Anna"}, {"isMe", true}},
                                           {{"clientId", "c2"}, {"staffId", "/staff/2"}, {"staffName", "Ben"}},
                                           {{"clientId", "c3"}, {"staffId", "/staff/3"}, {"staffName", "Cem"}, {"isMe", false}}}},
                                         {"shouldPoll", true}}));
        // The temporary service lives until the end of the full expression, and await() is part of
        // it, so the service is still there when the answer arrives.
        const SeatPresenceResponse r = await(SeatPresenceService(m_client).registerPresence("/seat/1", "s", "n"));
        QCOMPARE(r.seatId, QStringLiteral("/seat/1"));
        QVERIFY(r.shouldPoll);
        QCOMPARE(r.clients.size(), size_t(3));
        // Only the entry with isMe true is dropped. A missing flag counts as false, so c2 and c3
        // remain, in the order of the answer.
        const auto others = r.otherClients();
        QCOMPARE(others.size(), size_t(2));
        QCOMPARE(others[0].clientId, QStringLiteral("c2"));  // no "isMe": another device
        QCOMPARE(others[0].staffName, QStringLiteral("Ben"));
        QCOMPARE(others[1].clientId, QStringLiteral("c3"));
    }

    // Each row spoils one field of an otherwise readable answer and names the key that the format
    // error has to report.
    void malformedPresenceAnswersFail_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("key");
        const QByteArray client = R"({"clientId":"c","staffId":"s","staffName":"n"})";
        // 1.0 is refused for a field that must be an integer; it is not converted to 1.
        QTest::newRow("clientCount a real") << QByteArray(R"({"seatId":"x","clientCount":1.0,"clients":[],"shouldPoll":false})") << "clientCount";
        QTest::newRow("clientCount missing") << QByteArray(R"({"seatId":"x","clients":[],"shouldPoll":false})") << "clientCount";
        QTest::newRow("shouldPoll text") << QByteArray(R"({"seatId":"x","clientCount":1,"clients":[],"shouldPoll":"ja"})") << "shouldPoll";
        QTest::newRow("clients not a list") << QByteArray(R"({"seatId":"x","clientCount":1,"clients":{},"shouldPoll":false})") << "clients";
        // A fault inside a list entry is reported under the entry's own key, here staffId, not
        // under "clients".
        QTest::newRow("client without staffId")
            << QByteArray(R"({"seatId":"x","clientCount":1,"clients":[{"clientId":"c","staffName":"n"}],"shouldPoll":false})") << "staffId";
        QTest::newRow("isMe text")
            << QByteArray(R"({"seatId":"x","clientCount":1,"clients":[{"clientId":"c","staffId":"s","staffName":"n","isMe":"1"}],"shouldPoll":false})")
            << "isMe";
        QTest::newRow("seatId missing") << QByteArray(R"({"clientCount":1,"clients":[)" + client + R"(],"shouldPoll":false})") << "seatId";
    }
    void malformedPresenceAnswersFail()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, key);
        // Sent with status 200, so the failure must come from reading the body and not from the
        // status rule.
        m_backend->route("POST", "/api/pos/seat-presence", Response::text(answer, 200, "application/json"));
        std::optional<json::FormatError> format;
        // as() succeeds only if the failure has the type of the optional it fills. QVERIFY leaves
        // the function otherwise, so format is never read while empty.
        QVERIFY(as(failureOf(SeatPresenceService(m_client).registerPresence("/seat/1", "s", "n")), format));
        QCOMPARE(format->key(), key);
    }

    void statusRules()
    {
        // A success status other than 200 is the service's own failure ...
        m_backend->route("POST", "/api/pos/seat-presence", Response::json({{"ok", true}}, 201));
        // The 201 body has none of the presence fields. Getting a ServiceException and not a
        // format error shows that the status is judged before the body is read.
        std::optional<ServiceException> failure;
        QVERIFY(as(failureOf(SeatPresenceService(m_client).registerPresence("/seat/1", "s", "n")), failure));
        QCOMPARE(failure->toText(), QStringLiteral("Exception: Failed to register presence: 201"));
        // ... any other status the client's error.
        m_backend->route("POST", "/api/pos/seat-presence", Response::error(503, "busy"));
        std::optional<ApiError> error;
        QVERIFY(as(failureOf(SeatPresenceService(m_client).registerPresence("/seat/1", "s", "n")), error));
        QCOMPARE(error->kind(), ApiErrorKind::BadResponse);
        QCOMPARE(error->statusCode(), 503);
        // Leaving passes its failure on as well.
        m_backend->route("DELETE", "/api/pos/seat-presence", Response::error(500, "x"));
        QVERIFY(as(failureOf(SeatPresenceService(m_client).leavePresence("/seat/1")), error));
    }

    void leavingNamesSeatAndClient()
    {
        // Unlike registering, which insists on 200, leaving accepts 204 and needs no body.
        m_backend->route("DELETE", "/api/pos/seat-presence", Response::text("", 204, ""));
        await(SeatPresenceService(m_client).leavePresence("/seat/1"));
        // An unescaped "&" would end the value at "/seat/a" and begin a new parameter "b"; the
        // comparison with "/seat/a&b" below shows that the id is escaped.
        await(SeatPresenceService(m_client).leavePresence("/seat/a&b"));
        const auto requests = m_backend->requestsTo("/api/pos/seat-presence");
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[0].method, QByteArray("DELETE"));
        QCOMPARE(requests[0].queryValue("seatId"), QStringLiteral("/seat/1"));
        QCOMPARE(requests[0].queryValue("clientId"), SeatPresenceService::sessionClientId());
        QCOMPARE(requests[1].queryValue("seatId"), QStringLiteral("/seat/a&b"));
        QCOMPARE(requests[1].queryValue("clientId"), SeatPresenceService::sessionClientId());
    }

    // A withdrawal nobody waits for: the service sends it at once and sees
    // it to its end, also when the service itself is gone meanwhile; a
    // failure is only logged.
    void leaveRunsToItsEndOnItsOwn()
    {
        // The sink writes into this local list by reference, so it has to be removed before the
        // function ends.
        QStringList log;
        setLogSink([&log](const QString& line) { log << line; });
        auto& store = m_backend->carts();
        // An id of its own in place of the session id lets the store's list be compared with a
        // literal.
        auto me = std::make_unique<SeatPresenceService>(m_client, QStringLiteral("device-a"));
        await(me->registerPresence("/seat/4", "/staff/1", "Anna"));
        QCOMPARE(store.clientsAt("4"), QStringList{"device-a"});

        // Still hands the request to the store, so the withdrawal takes effect, but holds the
        // answer back for 100 ms. That leaves time to destroy the service while the answer is
        // pending.
        m_backend->route("DELETE", "/api/pos/seat-presence", [&store](const Request& r) {
            Response answer = store.leavePresence(r);
            answer.delayMs = 100;
            return answer;
        });
        me->leave("/seat/4");
        // Already 1 when leave() returns, before the event loop has run again.
        QCOMPARE(me->leavesOnTheirWay(), 1);
        me.reset();  // the screen and the service may both be gone before the answer
        // The service can no longer be asked for its counter, so the wait is for the requests
        // themselves.
        QVERIFY(waitForRequestsToEnd());
        QVERIFY(store.clientsAt("4").isEmpty());

        // This service stays alive, so its counter can show that a failed withdrawal also comes to
        // an end.
        SeatPresenceService again(m_client, QStringLiteral("device-a"));
        m_backend->route("DELETE", "/api/pos/seat-presence", Response::error(500, "kaputt"));
        again.leave("/seat/4");
        // qWaitFor keeps the event loop running between checks, which the answer needs to be
        // handled. 5000 ms is only the upper limit.
        QVERIFY(QTest::qWaitFor([&] { return again.leavesOnTheirWay() == 0; }, 5000));
        setLogSink(nullptr);
        QCOMPARE(m_backend->requestsTo("/api/pos/seat-presence").back().method, QByteArray("DELETE"));
        // Exactly one line: the successful withdrawal before logged no failure, and the failed one
        // is logged once.
        QVERIFY2(log.filter(QStringLiteral("[SeatPresenceService] ⚠️ Leaving the seat failed")).size() == 1,
                 qPrintable(log.join('\n')));
    }

    // --- against the back end's presence ---

    void devicesAtASeatSeeEachOther()
    {
        auto& store = m_backend->carts();
        SeatPresenceService me(m_client);

        // Answered by the back end's store, as no route is replaced here. A lone device is told
        // not to poll.
        SeatPresenceResponse alone = await(me.registerPresence("/seat/4", "/staff/1", "Anna"));
        QCOMPARE(alone.clients.size(), size_t(1));
        QVERIFY(alone.clients[0].isMe);
        QVERIFY(!alone.shouldPoll);

        // Posted through the client directly, because a second service without an explicit id
        // would send the session id and count as the same device.
        await(m_client->post("/api/pos/seat-presence", otherDevice("/seat/4", "till-2", "Ben")));
        // This device learns of the other one only by reporting again. The repeated report renews
        // its entry and adds no second one, so the store lists two clients, not three.
        const SeatPresenceResponse together = await(me.registerPresence("/seat/4", "/staff/1", "Anna"));
        QVERIFY(together.shouldPoll);
        QCOMPARE(together.otherClients().size(), size_t(1));
        QCOMPARE(together.otherClients()[0].staffName, QStringLiteral("Ben"));
        // "4" and "/seat/4" are the same seat.
        QCOMPARE(store.clientsAt("4"), QStringList({SeatPresenceService::sessionClientId(), "till-2"}));

        // The other device stops reporting: after a while it no longer counts.
        m_platform->clock().advance(10s);
        await(me.registerPresence("/seat/4", "/staff/1", "Anna"));
        // The other device's only report is now 16 s old (10 + 6) and has expired. This device
        // also reported at 10 s and does so again now, so it stays.
        m_platform->clock().advance(6s);
        const SeatPresenceResponse later = await(me.registerPresence("/seat/4", "/staff/1", "Anna"));
        QVERIFY(!later.shouldPoll);
        QVERIFY(later.otherClients().empty());

        await(me.leavePresence("/seat/4"));
        // Asks with the prefixed id this time; both spellings must find the seat empty.
        QVERIFY(store.clientsAt("/seat/4").isEmpty());
    }

    void providerKeepsOneService()
    {
        state::ProviderContainer container;
        const auto service = container.read(seatPresenceServiceProvider);
        QVERIFY(service);
        // Compares the shared pointers, so it demands the same object and not just an equal one.
        QCOMPARE(container.read(seatPresenceServiceProvider), service);
    }
};

// The Q_OBJECT class is declared in a .cpp file, so its moc output has to be included here, after
// the class.
VPOS_TEST_MAIN(SeatPresenceServiceTest)
#include "test_seat_presence_service.moc"
