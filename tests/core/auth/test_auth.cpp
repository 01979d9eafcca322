/*
 * Checks sign-in, the restore at start, the branch and staff choices and sign-out against a local
 * back end with scripted answers, a settings store in memory and a clock the tests advance by
 * hand. init() builds these afresh, and a test fills the routes and the store before it first uses
 * authStateProvider, because that first use starts the restore of a stored sign-in. Login tests
 * let this restore finish with settleInit() and then await calls on the notifier; most restore
 * tests go through waitForAuth(). A few tests leave the provider out and drive AuthService or
 * removeEach() directly.
 */
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/models/staff.h"
#include "core/utils/log.h"

#include "await.h"
#include "fake_backend.h"
#include "event_loop.h"
#include "test_platform.h"

#include <QTcpServer>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {
// The user object of the login and "me" answers, also used as the stored copy. With withRole false
// it is still valid JSON but no longer reads as a User, which gives the tests an answer with
// status 200 that fails on its content alone.
Json userJson(bool withRole = true)
{
    Json u = {{"id", "/user/7"}, {"email", "anna@gasthaus.at"}, {"firstName", "Anna"}, {"lastName", "Berger"}};
    if (withRole)
        u["role"] = "waiter";
    u["branches"] = Json::array({{{"id", "/branch/wien"}, {"name", "Wien"}}, {{"id", "/branch/graz"}, {"name", "Graz"}}});
    return u;
}
}  // namespace

class AuthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each row of a data-driven test too, so no row sees
    // the store, the routes or the sign-in state left by the row before it.
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_backend = std::make_unique<FakeBackend>();
        // The address has to be in place before the provider is first used. Tests of an
        // unreachable back end replace it at their start, while nothing has been requested yet.
        ApiConfig::setConfiguredAddress(m_backend->baseUrl());
        m_container = std::make_unique<state::ProviderContainer>();
    }
    void cleanup()
    {
        // The container goes first, so that whatever its providers hold is let go while the back
        // end and the platform's store and clock still exist.
        m_container.reset();
        m_backend.reset();
        m_platform.reset();
        // The configured address is static state of ApiConfig and outlives the objects above.
        // Without this reset it would still name a back end that is gone.
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void staffMemberNames()
    {
        const StaffMember s = StaffMember::fromJson(json::parse(QByteArray(
            R"({"id":"/staff/1","firstName":"","lastName":"Huber","emailAddress":"h@x.at"})")));
        QCOMPARE(s.initials(), QStringLiteral("H"));
        // The two names are joined with a space even when the first is empty: "" and "Huber" give
        // " Huber". The initials skip the empty name and are just "H".
        QCOMPARE(s.fullName(), QStringLiteral(" Huber"));
        QVERIFY(!s.posPin);
        // A PIN that was absent in the input is written out as an explicit null. The comparison is
        // on text, so the order of the keys counts as well.
        QCOMPARE(QString::fromStdString(json::dumpString(s.toJson())),
                 QStringLiteral(R"({"id":"/staff/1","firstName":"","lastName":"Huber","emailAddress":"h@x.at","posPin":null})"));
        const User u = User::fromJson(json::Value::fromObject(userJson()));
        QCOMPARE(User::fromJson(json::Value::fromObject(u.toJson())), u);
        // A choice is needed only when the user has branches and none is selected. The two cases
        // below, an empty list and no list at all, both mean there is nothing to choose from.
        QVERIFY((AuthState{u, {}, {}, false, {}}.needsBranchSelection()));
        User noBranches = u;
        noBranches.branches = std::vector<UserBranch>{};
        QVERIFY(!(AuthState{noBranches, {}, {}, false, {}}.needsBranchSelection()));
        noBranches.branches.reset();
        QVERIFY(!(AuthState{noBranches, {}, {}, false, {}}.needsBranchSelection()));
    }

    void loginStoresTheUserAsReceived()
    {
        m_backend->route("POST", "/api/pos/login", Response::json({{"user", userJson()}, {"extra", 1}}));
        // A branch left from an earlier sign-in. The start loads it into the state even without a
        // user, as restoreWithoutTokenSendsNothing shows, so the empty selection checked below
        // proves that the login drops it from the state while the stored key stays.
        prefs().setString("selected_branch", "/branch/alt");
        auto notifier = m_container->notifier(authStateProvider);
        settleInit();
        await(notifier->login(QStringLiteral("anna"), QStringLiteral("geheim 1")));
        const auto& state = m_container->read(authStateProvider);
        QVERIFY(state.hasValue() && state.value().user);
        QCOMPARE(state.value().user->email, QStringLiteral("anna@gasthaus.at"));
        QVERIFY(!state.value().selectedBranchId);  // not taken from the store
        QCOMPARE(prefs().getString("selected_branch"), QStringLiteral("/branch/alt"));
        // The user's id is what gets stored as the token; the answer carries no token of its own.
        QCOMPARE(prefs().getString("auth_token"), QStringLiteral("/user/7"));
        // The stored text is parsed before comparing, so its spacing does not matter. The member
        // "extra" sits beside "user" in the answer and must not turn up here.
        QCOMPARE(json::parse(prefs().getString("user_data")->toUtf8()), json::Value::fromObject(userJson()));
        const Request r = m_backend->requestsTo("/api/pos/login").front();
        // The body is compared byte for byte: username before password, no spaces between the
        // parts, and the space inside the password kept.
        QCOMPARE(r.body, QByteArray(R"({"username":"anna","password":"geheim 1"})"));
    }

    void loginFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withRole");
        // Only the start of the message is fixed. After "Fehler beim Anmelden: " and "Unbekannter
        // Fehler: " comes detail that depends on the failure, so the test compares a prefix.
        QTest::addColumn<QString>("errorStart");
        QTest::addColumn<bool>("stored");
        QTest::newRow("401") << 401 << true << "Ungültige Anmeldedaten" << false;
        QTest::newRow("500") << 500 << true << "Fehler beim Anmelden: " << false;
        // An answer that cannot be read stores nothing.
        QTest::newRow("user without role") << 200 << false << "Unbekannter Fehler: " << false;
    }
    void loginFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, withRole);
        QFETCH(QString, errorStart);
        QFETCH(bool, stored);
        m_backend->route("POST", "/api/pos/login",
                         status == 200 ? Response::json({{"user", userJson(withRole)}}) : Response::error(status, "nein"));
        auto notifier = m_container->notifier(authStateProvider);
        settleInit();
        QStringList lines;
        // The sink writes into a local list, so it is taken out again right after the login and
        // before the first check: a failing QVERIFY returns from the function and would leave the
        // sink pointing at a dead list.
        setLogSink([&](const QString& l) { lines << l; });
        await(notifier->login(QStringLiteral("anna"), QStringLiteral("sehr-geheim")));
        setLogSink(nullptr);
        const AuthState& s = m_container->read(authStateProvider).value();
        QVERIFY(!s.user);
        QVERIFY2(s.error && s.error->startsWith(errorStart), qPrintable(s.error.value_or("none")));
        QCOMPARE(prefs().contains("auth_token"), stored);
        // The password must not appear in what the login logs, whichever way it fails. The
        // password is an unusual word so that a match cannot come from ordinary log text.
        for (const QString& l : lines)
            QVERIFY2(!l.contains(QStringLiteral("sehr-geheim")), qPrintable(l));
    }

    // A first character outside the basic plane takes two UTF-16 units; one
    // written with a combining accent takes two characters. Neither is cut.
    void initialsTakeWholeCharacters_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("initials");
        QTest::newRow("plain") << "Anna" << "Berger" << "AB";
        QTest::newRow("outside the basic plane") << QStringLiteral("\U0001D49Cnna") << QStringLiteral("\U0001F600") << QStringLiteral("\U0001D49C\U0001F600");
        QTest::newRow("combining accent") << QStringLiteral("E\u0301mile") << "Zola" << QStringLiteral("E\u0301Z");
        QTest::newRow("empty first name") << "" << "Huber" << "H";
    }
    void initialsTakeWholeCharacters()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(QString, initials);
        const StaffMember member{.id = "/staff/1", .firstName = firstName, .lastName = lastName};
        QCOMPARE(member.initials(), initials);
        // The same name with a space in front. Staff has to ignore that space and gives its
        // initials in upper case; a first name of only a space counts as empty, so the last row
        // still yields "H".
        const Staff listed{.id = "/staff/1", .firstName = " " + firstName, .lastName = lastName};
        QCOMPARE(listed.initials(), initials.isEmpty() ? QStringLiteral("?") : initials.toUpper());
    }

    // The stored sign-in is replaced only by one that reads: an answer that
    // fails to read (here one that is no user at all) leaves the stored user
    // for the next start, which then signs in offline as before.
    void restoreKeepsTheStoredUserWhenTheAnswerDoesNotRead()
    {
        m_backend->route("GET", "/api/pos/me", Response::json({{"user", userJson(false)}}));
        prefs().setString("auth_token", "/user/7");
        prefs().setString("user_data", QString::fromStdString(userJson().dump()));
        const AuthState& s = waitForAuth();
        QVERIFY(s.user);
        // The role can only come from the stored copy, since the answer has none.
        QCOMPARE(s.user->role, QStringLiteral("waiter"));
        QCOMPARE(json::parse(prefs().getString("user_data")->toUtf8()), json::Value::fromObject(userJson()));
    }

    // Whatever the store does, restoring never throws: it ends signed out.
    void restoreSurvivesAFailingStore_data()
    {
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<int>("status");
        QTest::newRow("store unreadable") << true << 200;
        QTest::newRow("store unwritable, user confirmed") << false << 200;
        QTest::newRow("store unwritable, sign-in revoked") << false << 401;
    }
    void restoreSurvivesAFailingStore()
    {
        QFETCH(bool, failReads);
        QFETCH(int, status);
        m_backend->route("GET", "/api/pos/me",
                         status == 200 ? Response::json({{"user", userJson()}}) : Response::error(status, "weg"));
        prefs().setString("auth_token", "/user/7");
        prefs().setString("user_data", QString::fromStdString(userJson().dump()));
        // The failures are switched on after the store is filled, because with failWrites set the
        // two setString() calls above would be refused themselves.
        prefs().failReads = failReads;
        prefs().failWrites = true;
        // The service is awaited directly rather than through the provider, so an exception that
        // leaves restoreSession() arrives in the catch below instead of ending up in a provider
        // state.
        auto service = std::make_shared<AuthService>(std::make_shared<ApiClient>(), prefs());
        std::optional<User> restored;
        try {
            restored = await(service->restoreSession());
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("restore threw: ") + QString::fromUtf8(e.what())));
        }
        // A user comes back only if the token could be read and the back end confirmed it. The
        // second row therefore expects a user although nothing could be written, and the third
        // expects none although the revoked sign-in could not be removed.
        QCOMPARE(restored.has_value(), !failReads && status == 200);
    }

    void restoreConfirmsWithTheBackEnd()
    {
        m_backend->route("GET", "/api/pos/me", Response::json({{"user", userJson()}}));
        prefs().setString("auth_token", "/user/7");
        prefs().setString("selected_branch", "/branch/wien");
        prefs().setString("selected_staff", "/staff/3");
        auto& state = waitForAuth();
        // No user_data was stored, so this user can only be the one from the answer: a token alone
        // is enough to restore. Branch and staff are not part of the answer and come from the
        // store.
        QCOMPARE(state.user->id, QStringLiteral("/user/7"));
        QCOMPARE(state.selectedBranchId, QStringLiteral("/branch/wien"));
        QCOMPARE(state.selectedStaffId, QStringLiteral("/staff/3"));
    }

    // The user of the back end's answer is stored for a start without the
    // server; a start that finds it unchanged leaves the store (and the disk) alone.
    void restoreStoresOnlyAChangedUser()
    {
        prefs().setString("auth_token", "/user/7");
        auto service = std::make_shared<AuthService>(std::make_shared<ApiClient>(), prefs());
        m_backend->route("GET", "/api/pos/me", Response::json({{"user", userJson()}}));
        QVERIFY(await(service->restoreSession()));
        // The count includes the seeding and what the first restore wrote, so the checks below
        // look at differences only.
        const int afterFirst = prefs().writes;
        QCOMPARE(json::parse(prefs().getString("user_data")->toUtf8()), json::Value::fromObject(userJson()));

        QVERIFY(await(service->restoreSession()));
        QCOMPARE(prefs().writes, afterFirst);

        Json renamed = userJson();
        renamed["lastName"] = "Berger-Hofer";
        // Routing the same method and path again replaces the earlier answer, so the next restore
        // sees the new name.
        m_backend->route("GET", "/api/pos/me", Response::json({{"user", renamed}}));
        QCOMPARE(await(service->restoreSession())->lastName, QStringLiteral("Berger-Hofer"));
        // One write, not two: the changed user is stored, while the token, still "/user/7", is not
        // written again.
        QCOMPARE(prefs().writes, afterFirst + 1);
        QCOMPARE(json::parse(prefs().getString("user_data")->toUtf8()), json::Value::fromObject(renamed));
    }

    void restoreWithoutTokenSendsNothing()
    {
        prefs().setString("selected_branch", "/branch/wien");
        const AuthState& s = waitForAuth();
        QVERIFY(!s.user);
        QCOMPARE(s.selectedBranchId, QStringLiteral("/branch/wien"));
        // Without a token there is nobody to confirm, so the start must not wait for the network.
        // The branch is still loaded, as it belongs to the till's settings and not to the answer.
        QVERIFY(m_backend->requests().empty());
    }

    void revokedSignInIsForgotten_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("403") << 403;
    }
    void revokedSignInIsForgotten()
    {
        QFETCH(int, status);
        m_backend->route("GET", "/api/pos/me", Response::error(status, "weg"));
        prefs().setString("auth_token", "/user/7");
        prefs().setString("user_data", QString::fromStdString(userJson().dump()));
        prefs().setString("selected_branch", "/branch/wien");
        prefs().setString("selected_staff", "/staff/3");
        const AuthState& s = waitForAuth();
        QVERIFY(!s.user && !s.selectedBranchId && !s.selectedStaffId);
        // A refusal by the back end clears the branch and staff choices along with the sign-in. An
        // unreachable back end, tested next, leaves the user and branch usable instead.
        for (const char* key : {"auth_token", "user_data", "selected_branch", "selected_staff"})
            QVERIFY(!prefs().contains(key));
    }

    void unreachableBackEndUsesTheCachedUser()
    {
        // Nothing answers at this address, and the test's clock is not advanced. The fallback to
        // the stored user therefore has to follow from the failed connection itself and not from a
        // time limit.
        ApiConfig::setConfiguredAddress(closedPortAddress());
        prefs().setString("auth_token", "/user/7");
        prefs().setString("user_data", QString::fromStdString(userJson().dump()));
        prefs().setString("selected_branch", "/branch/wien");
        const AuthState& s = waitForAuth();
        QCOMPARE(s.user->email, QStringLiteral("anna@gasthaus.at"));
        QCOMPARE(s.selectedBranchId, QStringLiteral("/branch/wien"));
    }

    void brokenCacheAndNoBackEndSignsOut()
    {
        ApiConfig::setConfiguredAddress(closedPortAddress());
        prefs().setString("auth_token", "/user/7");
        prefs().setString("user_data", "{kaputt");
        QStringList lines;
        // The sink has to be set before the provider is first used, because the line about the
        // unreadable copy is written during the restore.
        setLogSink([&](const QString& l) { lines << l; });
        const AuthState& s = waitForAuth();
        setLogSink(nullptr);
        QVERIFY(!s.user);
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.startsWith(QStringLiteral("[AuthService] Failed to parse stored user data: "));
        }));
    }

    void slowBackEndEndsSignedOutAfterTenSeconds()
    {
        Response silent;
        silent.never = true;
        m_backend->route("GET", "/api/pos/me", silent);
        prefs().setString("auth_token", "/user/7");
        prefs().setString("user_data", QString::fromStdString(userJson().dump()));
        prefs().setString("selected_staff", "/staff/3");
        m_container->read(authStateProvider);
        // The request has to have arrived before the clock moves. Otherwise the nine seconds could
        // pass before the restore has begun to count its limit.
        QTRY_VERIFY(!m_backend->requests().empty());
        m_platform->clock().advance(9s);
        processEvents(10);
        // After 9 s the restore is still waiting, and the one second added below reaches the limit
        // of 10 s. Together the two steps pin the limit from both sides.
        QVERIFY(m_container->read(authStateProvider).isLoading());
        m_platform->clock().advance(1s);
        QTRY_VERIFY(!m_container->read(authStateProvider).isLoading());
        const AuthState& s = m_container->read(authStateProvider).value();
        // Running into the limit does not fall back to the stored user, although one is there;
        // only a failed connection does. The staff choice is still read from the store.
        QVERIFY(!s.user);
        QCOMPARE(s.selectedStaffId, QStringLiteral("/staff/3"));
        m_backend.reset();  // the request ends; the restore that outlived its limit runs out
        m_platform->clock().advance(60s);
        processEvents(20);
    }

    void choicesKeepWhatIsChosen()
    {
        m_backend->route("POST", "/api/pos/login", Response::json({{"user", userJson()}}));
        auto n = m_container->notifier(authStateProvider);
        settleInit();
        await(n->login(QStringLiteral("anna"), QStringLiteral("x")));
        // Staff is chosen before the branch on purpose: only in this order can the test show that
        // choosing a branch leaves the staff choice in place.
        await(n->selectStaff(QStringLiteral("/staff/3")));
        await(n->selectBranch(QStringLiteral("/branch/graz")));
        // Returns a copy of the current state on each call, so a check after a change never looks
        // at a reference taken before it.
        auto state = [&] { return m_container->read(authStateProvider).value(); };
        QCOMPARE(state().selectedStaffId, QStringLiteral("/staff/3"));  // kept by the branch choice
        QCOMPARE(state().selectedBranchId, QStringLiteral("/branch/graz"));
        await(n->clearStaffSelection());
        QVERIFY(!state().selectedStaffId);
        QCOMPARE(state().selectedBranchId, QStringLiteral("/branch/graz"));
        QVERIFY(!prefs().contains("selected_staff"));
        await(n->clearBranchAndStaffSelection());
        QVERIFY(!state().selectedBranchId && state().user);
        await(n->logout());
        QVERIFY(!state().user);
        // Sign-out must leave no key behind, including the token and the user the login stored.
        QVERIFY(prefs().keys().isEmpty());
    }

    // A store that refuses to forget: the till still locks, changes branch or
    // signs out in memory, and the refusal reaches the caller. The store keeps
    // what it held (the choice would come back at the next start).
    void aRefusingStoreStillClearsTheSignIn_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("branchKept");
        QTest::newRow("staff") << "staff" << true << true;
        QTest::newRow("branch and staff") << "branch" << true << false;
        QTest::newRow("sign-out") << "logout" << false << false;
    }
    void aRefusingStoreStillClearsTheSignIn()
    {
        QFETCH(QString, step);
        QFETCH(bool, signedIn);
        QFETCH(bool, branchKept);
        m_backend->route("POST", "/api/pos/login", Response::json({{"user", userJson()}}));
        auto n = m_container->notifier(authStateProvider);
        settleInit();
        await(n->login(QStringLiteral("anna"), QStringLiteral("x")));
        await(n->selectBranch(QStringLiteral("/branch/wien")));
        await(n->selectStaff(QStringLiteral("/staff/3")));
        // The keys before the refused step. The list has to be the same afterwards, which shows
        // that the store lost nothing while the state in memory moved on.
        const QStringList stored = prefs().keys();

        prefs().failWrites = true;
        // Only the branch of the conditional that matches the row is evaluated, so exactly one
        // operation runs. failureOf() hands its exception back as a pointer, which lets the state
        // be checked after the failure.
        const std::exception_ptr failure = failureOf(step == "staff"    ? n->clearStaffSelection()
                                                     : step == "branch" ? n->clearBranchAndStaffSelection()
                                                                        : n->logout());
        std::optional<platform::PreferencesError> refusal;
        QVERIFY(as(failure, refusal));
        const AuthState& state = m_container->read(authStateProvider).value();
        QVERIFY(!state.selectedStaffId);
        QCOMPARE(state.user.has_value(), signedIn);
        QCOMPARE(state.selectedBranchId, branchKept ? std::optional(QStringLiteral("/branch/wien")) : std::nullopt);
        prefs().failWrites = false;
        QCOMPARE(prefs().keys(), stored);
    }

    // One key the store will not let go of: the others still go, and the
    // refusal is given back.
    void removeEachGoesOnAfterARefusal()
    {
        // Passes everything on to a store in memory except the removal of one key. failWrites
        // would refuse every key alike and could not show that the others still go.
        struct OneKeyStuck : platform::Preferences {
            platform::MemoryPreferences values;
            QStringList keys() const override { return values.keys(); }
            bool contains(const QString& key) const override { return values.contains(key); }
            std::optional<QString> getString(const QString& key) const override { return values.getString(key); }
            std::optional<bool> getBool(const QString& key) const override { return values.getBool(key); }
            std::optional<qint64> getInt(const QString& key) const override { return values.getInt(key); }
            std::optional<double> getDouble(const QString& key) const override { return values.getDouble(key); }
            void setString(const QString& key, const QString& value) override { values.setString(key, value); }
            void setBool(const QString& key, bool value) override { values.setBool(key, value); }
            void setInt(const QString& key, qint64 value) override { values.setInt(key, value); }
            void setDouble(const QString& key, double value) override { values.setDouble(key, value); }
            void remove(const QString& key) override
            {
                if (key == QLatin1String("user_data"))
                    throw platform::PreferencesError(QStringLiteral("write refused"));
                values.remove(key);
            }
        } store;
        for (const char* key : {"auth_token", "user_data", "selected_branch", "selected_staff"})
            store.setString(QString::fromLatin1(key), QStringLiteral("x"));
        // The stuck key is in the middle of the list: "auth_token" goes before the refusal, and
        // "selected_staff" shows that the loop carried on after it. The refusal is returned, not
        // thrown.
        const std::exception_ptr refused =
            removeEach(store, {QStringLiteral("auth_token"), QStringLiteral("user_data"), QStringLiteral("selected_staff")});
        std::optional<platform::PreferencesError> refusal;
        QVERIFY(as(refused, refusal));
        // "selected_branch" is left because it was not on the list, "user_data" because it was
        // refused. The keys come sorted, not in the order they were set.
        QCOMPARE(store.keys(), (QStringList{"selected_branch", "user_data"}));
    }

private:
    platform::MemoryPreferences& prefs() { return m_platform->preferences(); }
    // Lets the restore that starts with the provider's first use come to its end, so that it
    // cannot mix with the login that follows.
    void settleInit()
    {
        QTRY_VERIFY(!m_container->read(authStateProvider).isLoading());
    }
    // Starts the restore and runs the event loop until it has ended, for at most five seconds of
    // real time. The result refers to the state inside the container, so it must not be used after
    // the container is reset. QTRY_VERIFY does not fit here, as it contains a return without a
    // value.
    const AuthState& waitForAuth()
    {
        m_container->read(authStateProvider);
        if (!QTest::qWaitFor([&] { return !m_container->read(authStateProvider).isLoading(); }, 5000))
            qWarning("sign-in still loading");
        return m_container->read(authStateProvider).value();
    }

    // Members are destroyed in reverse order, which gives the same sequence as cleanup():
    // container, back end, platform.
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<state::ProviderContainer> m_container;
};

VPOS_TEST_MAIN(AuthTest)
#include "test_auth.moc"
