/*
 * Runs the staff, current staff and map providers against a local fake HTTP server and checks both
 * the values they give and the requests they send. Before each test the configured server address
 * is pointed at a new backend that already answers the login; the test adds its own routes, builds
 * a container and awaits the futures it hands out. Results are kept in the container, so the
 * request counts show when a provider asked again. The address is shared by the whole process,
 * which is why cleanup resets it.
 */
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/network/api_error.h"
#include "core/providers/map_provider.h"
#include "core/providers/staff_provider.h"

#include "await.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {
Json member(const QString& id, const QString& first, const QString& last, std::optional<QString> pin = std::nullopt)
{
    Json m = {{"id", id.toStdString()}, {"firstName", first.toStdString()}, {"lastName", last.toStdString()},
              {"emailAddress", (first.toLower() + "@gasthaus.at").toStdString()}};
    if (pin)
        m["posPin"] = pin->toStdString();
    return m;
}

// The one branch has the key "wien", which the routes of the current staff tests answer for.
Json userJson()
{
    return {{"id", "/user/7"}, {"email", "anna@gasthaus.at"}, {"firstName", "Anna"}, {"lastName", "Berger"}, {"role", "waiter"},
            {"branches", Json::array({{{"id", "/branch/wien"}, {"name", "Wien"}}})}};
}
}  // namespace

class StaffProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The backend has to exist before its address can be configured, and the address has to be set
    // before a provider sends its first request.
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_backend = std::make_unique<FakeBackend>();
        ApiConfig::setConfiguredAddress(m_backend->baseUrl());
        m_backend->route("POST", "/api/pos/login", Response::json({{"user", userJson()}}));
    }
    void cleanup()
    {
        m_backend.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    // The branch key is the last part of the id; a bare id goes out as it is.
    void loadsTheBranchListByItsKey_data()
    {
        QTest::addColumn<QString>("branchId");
        QTest::addColumn<QString>("path");
        QTest::newRow("path id") << "/branch/wien" << "/api/pos/staff/wien";
        QTest::newRow("bare id") << "graz" << "/api/pos/staff/graz";
        // Unescaped, this key would be cut at the question mark: path /api/pos/staff/a, query b,
        // and the part after # would not be sent at all.
        QTest::newRow("odd key stays one segment") << "/branch/a?b#c" << "/api/pos/staff/a?b#c";
    }
    void loadsTheBranchListByItsKey()
    {
        QFETCH(QString, branchId);
        QFETCH(QString, path);
        // The wildcard answers whatever key is asked for, so the rows share one route and a wrong
        // key shows up in the path comparison below.
        m_backend->route("GET", "/api/pos/staff/*",
                         Response::json({{"staff", Json::array({member("/staff/1", "Anna", "Berger", "1234"),
                                                                member("/staff/2", "Max", "Muster")})}}));
        state::ProviderContainer c;
        const auto staff = await(c.future(staffProvider(branchId)));
        QCOMPARE(staff.size(), size_t(2));
        QCOMPARE(staff[0].id, QStringLiteral("/staff/1"));
        QCOMPARE(staff[0].posPin, std::optional<QString>(QStringLiteral("1234")));
        QCOMPARE(staff[1].fullName(), QStringLiteral("Max Muster"));
        // A member sent without posPin has no PIN, which is different from an empty one.
        QVERIFY(!staff[1].posPin);
        const auto requests = m_backend->requests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests[0].path, path);  // decoded: the query and fragment marks stayed in the path
        QVERIFY(requests[0].query.isEmpty());
        QVERIFY(requests[0].authorized);

        // kept: a second read does not ask again
        await(c.future(staffProvider(branchId)));
        QCOMPARE(m_backend->requests().size(), size_t(1));
    }

    // Apart from the last row the server answers 200, so the failure has to come from reading the
    // body. One bad element fails the whole list; it is not skipped to return the rest. The last
    // row is valid JSON with status 500, where the status alone must be enough.
    void malformedListsFail_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("no staff") << QByteArray(R"({"members": []})") << 200;
        QTest::newRow("staff not a list") << QByteArray(R"({"staff": {"id": "/staff/1"}})") << 200;
        QTest::newRow("element not an object") << QByteArray(R"({"staff": ["Anna"]})") << 200;
        QTest::newRow("first name missing")
            << QByteArray(R"({"staff": [{"id": "/staff/1", "lastName": "B", "emailAddress": ""}]})") << 200;
        QTest::newRow("id a number")
            << QByteArray(R"({"staff": [{"id": 1, "firstName": "A", "lastName": "B", "emailAddress": ""}]})") << 200;
        QTest::newRow("server error") << QByteArray(R"({"error": "kaputt"})") << 500;
    }
    void malformedListsFail()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        m_backend->route("GET", "/api/pos/staff/:branch", Response::text(body, status, "application/json"));
        state::ProviderContainer c;
        // The future is awaited first, so that the load is over when the state is read. The
        // container then holds the failure as an error state.
        QVERIFY(failureOf(c.future(staffProvider(QStringLiteral("/branch/wien")))));
        QVERIFY(c.read(staffProvider(QStringLiteral("/branch/wien"))).hasError());
    }

    void currentStaffFollowsTheSignIn()
    {
        m_backend->route("GET", "/api/pos/staff/wien",
                         Response::json({{"staff", Json::array({member("/staff/1", "Anna", "Berger"), member("/staff/2", "Max", "Muster")})}}));
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        std::vector<state::AsyncValue<std::optional<StaffMember>>> seen;
        // Declared after the list the callback writes to, so the owner of the watch is destroyed
        // before that list.
        QObject owner;
        c.watch(currentStaffProvider, &owner, [&](const auto& v) { seen.push_back(v); });

        auto auth = c.notifier(authStateProvider);
        // The sign-in state loads asynchronously. The macro keeps the event loop running until it
        // has a value, so the login does not start while the state is still being read.
        QTRY_VERIFY(c.read(authStateProvider).hasValue());
        QCOMPARE(await(c.future(currentStaffProvider)), std::optional<StaffMember>());  // nobody signed in

        // The sign-in goes in three steps: user, branch, member. After the first two there is
        // still no current staff, and that is an empty value, not an error.
        await(auth->login(QStringLiteral("anna"), QStringLiteral("geheim")));
        await(auth->selectBranch(QStringLiteral("/branch/wien")));
        QCOMPARE(await(c.future(currentStaffProvider)), std::optional<StaffMember>());  // no member yet

        await(auth->selectStaff(QStringLiteral("/staff/2")));
        const auto current = await(c.future(currentStaffProvider));
        QVERIFY(current);
        QCOMPARE(current->fullName(), QStringLiteral("Max Muster"));

        // a member who is no longer in the list: the placeholder, so the screens keep working
        await(auth->selectStaff(QStringLiteral("/staff/99")));
        const auto placeholder = await(c.future(currentStaffProvider));
        QVERIFY(placeholder);
        QCOMPARE(*placeholder, (StaffMember{QStringLiteral("/staff/99"), QStringLiteral("Unknown"), QStringLiteral("User"),
                                            QString(), std::nullopt}));
        // One request served both selections: /staff/2 was found in the list, and /staff/99 was
        // looked up in the same kept list.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/api/pos/staff/wien")).size(), size_t(1));  // the list is kept

        await(auth->logout());
        QCOMPARE(await(c.future(currentStaffProvider)), std::optional<StaffMember>());
        // How often the watcher is told is left open; it only has to have been called.
        QVERIFY(!seen.empty());
    }

    // A list that can't be loaded is an error, unlike a member missing from a loaded list, who
    // gets a placeholder.
    void currentStaffFailsWithTheList()
    {
        m_backend->route("GET", "/api/pos/staff/wien", Response::error(503, QStringLiteral("Wartung")));
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        auto auth = c.notifier(authStateProvider);
        QTRY_VERIFY(c.read(authStateProvider).hasValue());
        await(auth->login(QStringLiteral("anna"), QStringLiteral("geheim")));
        await(auth->selectBranch(QStringLiteral("/branch/wien")));
        await(auth->selectStaff(QStringLiteral("/staff/1")));
        // The exception passes through the provider built on the list with its type and status
        // intact, so a caller can still tell a 503 from other failures.
        const std::exception_ptr error = failureOf(c.future(currentStaffProvider));
        std::optional<ApiError> api;
        QVERIFY(as<ApiError>(error, api));
        QCOMPARE(api->statusCode(), 503);
    }

    // Another server may use the same branch keys for another restaurant: its
    // staff (and their PINs) and its tables are read anew, never taken from
    // the server before.
    void aChangeOfServerDropsTheOldServersStaffAndTables()
    {
        FakeBackend other;
        // Both servers use the same ids for branch, member and table, so only the names tell which
        // one answered.
        const auto serve = [](FakeBackend& backend, const char* staffName, const char* tableName) {
            backend.route("GET", "/api/pos/staff/wien",
                          Response::json({{"staff", Json::array({member("/staff/1", staffName, "Berger", "1234")})}}));
            backend.route("GET", "/api/pos/map-data",
                          Response::json({{"branch", {{"id", "/branch/wien"}, {"name", "Wien"}}},
                                          {"sections", Json::array()},
                                          {"seats", Json::array({{{"id", "/seat/1"}, {"name", tableName}}})},
                                          {"carts", Json::array()}}));
        };
        serve(*m_backend, "Anna", "Tisch alt");
        serve(other, "Olga", "Tisch neu");
        state::ProviderContainer c;
        const QString branch = QStringLiteral("/branch/wien");
        // These reads fill the container from the first server. Without them the reads after the
        // change would have no kept values that could come back by mistake.
        QCOMPARE(await(c.future(staffProvider(branch))).front().firstName, QStringLiteral("Anna"));
        QCOMPARE(await(c.future(mapDataProvider(branch))).seats.front().name, QStringLiteral("Tisch alt"));

        ApiConfig::setConfiguredAddress(other.baseUrl());   // as the change of server does
        // Same container and same branch id as before; only the configured address differs. A
        // result kept by branch id alone would still say "Anna" here.
        QCOMPARE(await(c.future(staffProvider(branch))).front().firstName, QStringLiteral("Olga"));
        QCOMPARE(await(c.future(mapDataProvider(branch))).seats.front().name, QStringLiteral("Tisch neu"));
        // One request for the staff and one for the tables: each was read anew once.
        QCOMPARE(other.requests().size(), size_t(2));
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeBackend> m_backend;
};

VPOS_TEST_MAIN(StaffProviderTest)
#include "test_staff_provider.moc"
