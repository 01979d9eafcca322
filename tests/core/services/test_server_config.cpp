/*
 * Checks how the server address is normalised, probed, stored and passed on to the rest of the
 * till. Static functions of ServerConfigService handle the text, the probe and the preferences,
 * while the notifier behind serverConfigProvider also moves the running state.
 * serverConfiguredProvider and serverUrlProvider follow the address in ApiConfig, and whatever
 * watches them is rebuilt or told when it changes. Preferences live in the TestPlatform of the
 * test, but ApiConfig is shared by the whole process and is cleared after each test.
 */
#include "core/config/api_config.h"
#include "core/network/api_client.h"
#include "core/providers/server_config_provider.h"
#include "core/services/server_config_service.h"
#include "core/services/printing/epos_certificate_pins.h"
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

namespace {
// A service on the plain client, as the data services build theirs.
struct PlainService {
    // Copied when the service is built, so an existing service keeps its old address and only a
    // rebuild brings the new one.
    QString baseUrl;
};
const state::Provider<std::shared_ptr<PlainService>> plainServiceProvider(
    [](state::Ref& ref) {
        // The result is not used: the call only ties this provider to the address. Without it the
        // first service would be kept after a change of server.
        ref.watch(serverUrlProvider);
        return std::make_shared<PlainService>(PlainService{ApiConfig::baseUrl()});
    },
    "plainServiceProvider");
}  // namespace

class ServerConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_platform = std::make_unique<TestPlatform>(); }
    void cleanup()
    {
        m_platform.reset();
        // Addresses set through a notifier stay in ApiConfig after the container is gone. Tests
        // such as failingStoreChangesNothing() expect to begin without one.
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void normalising_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("bare host") << "kasse.example.at" << "https://kasse.example.at";
        // Blanks have to go first, as they hide the slash: "  kasse.example.at/  " becomes
        // "kasse.example.at/", then "kasse.example.at", and then gets the scheme.
        QTest::newRow("blanks") << "  kasse.example.at/  " << "https://kasse.example.at";
        QTest::newRow("http kept") << "http://10.0.0.5:8080" << "http://10.0.0.5:8080";
        // Only a single trailing slash is removed, so of two one is left.
        QTest::newRow("one slash dropped") << "https://kasse.example.at//" << "https://kasse.example.at/";
        // The scheme is recognised in any case, but neither it nor the host is rewritten.
        QTest::newRow("upper-case scheme kept") << "HTTPS://Kasse.Example" << "HTTPS://Kasse.Example";
        QTest::newRow("mixed-case http") << "Http://kasse" << "Http://kasse";
        QTest::newRow("scheme-like host") << "httpserver.local" << "https://httpserver.local";
    }
    void normalising()
    {
        QFETCH(QString, typed);
        QFETCH(QString, normalized);
        QCOMPARE(ServerConfigService::normalizeUrl(typed), normalized);
    }

    void validationOutcomes_data()
    {
        QTest::addColumn<int>("health");  // 0: no route (the server answers 404)
        QTest::addColumn<int>("api");     // 0: no route
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        const QString ok = QStringLiteral("Server erfolgreich verbunden");
        QTest::newRow("health 200") << 200 << 0 << true << ok;
        // A 204 from the health check settles the matter: /api would answer 200 here, yet the
        // address is refused. Error statuses, as in the next row, lead on to /api.
        QTest::newRow("health 204 is no health") << 204 << 200 << false << "Server nicht erreichbar";
        QTest::newRow("health 500, api 200") << 500 << 200 << true << ok;
        // Without routes both paths answer 404. From /api that still proves that a server is
        // there, whereas 500 or 401 in the rows below does not pass.
        QTest::newRow("no health, api 404 is an answer") << 0 << 0 << true << ok;
        // For /api, too, a success status other than 200 is refused, and with the "nicht
        // erreichbar" text rather than the status.
        QTest::newRow("health 503, api 202") << 503 << 202 << false << "Server nicht erreichbar";
        QTest::newRow("health 500, api 500") << 500 << 500 << false << "Verbindungsfehler: Status 500";
        QTest::newRow("health 401, api 401") << 401 << 401 << false << "Verbindungsfehler: Status 401";
    }
    void validationOutcomes()
    {
        QFETCH(int, health);
        QFETCH(int, api);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        FakeBackend backend;
        if (health)
            backend.route("GET", "/api/health", Response::json({{"status", "ok"}}, health), true);
        if (api)
            backend.route("GET", "/api", Response::json(nullptr, api), true);
        // The added "/ " must be normalised away before the probe: the paths are appended to the
        // address, and the result has to carry the plain base URL.
        const ServerValidationResult r = await(ServerConfigService::validateServerUrl(backend.baseUrl() + "/ "));
        QCOMPARE(r.isValid, valid);
        QCOMPARE(r.message, message);
        QCOMPARE(r.url, backend.baseUrl());
        // Covers the health request as well as the one to /api, where the row leads to both.
        for (const Request& req : backend.requests())
            QVERIFY2(req.header("authorization").isEmpty(), "the address check sends no token");
    }

    void unreachableServerIsAConnectionFailure()
    {
        // Nothing answers at the closed port, so there is no status to quote. The text after the
        // prefix depends on the network error and is not compared.
        const ServerValidationResult r = await(ServerConfigService::validateServerUrl(closedPortAddress()));
        QVERIFY(!r.isValid);
        QVERIFY2(r.message.startsWith(QStringLiteral("Verbindungsfehler: ")), qPrintable(r.message));
    }

    // What belongs to the device (its printer, the lock, the certificates its
    // ePOS printers showed) stays; what came from the old server goes.
    void resetForServerChangeKeepsOnlyWhatBelongsToTheDevice()
    {
        auto& prefs = m_platform->preferences();
        for (const char* key : {"server_url", "printer_ip", "printer_model", "device_lock_after_checkout", "auth_token",
                                "user_data", "selected_branch", "selected_staff", "pos-view-mode", "device_show_all_categories"})
            prefs.setString(QString::fromLatin1(key), QStringLiteral("x"));
        // Stored as an integer, unlike the keys above, and read back with getInt() below: the
        // reset must keep the type as well as the value.
        prefs.setInt(QStringLiteral("printer_port"), 9100);
        prefs.setString(QStringLiteral("epos_certificate_pins"), QStringLiteral(R"({"192.168.1.20":"AB12"})"));
        const QString stored = ServerConfigService::resetForServerChange(QStringLiteral(" neu.example.at/"));
        QCOMPARE(stored, QStringLiteral("https://neu.example.at"));
        QStringList keys = prefs.keys();
        // Sorted so that the comparison does not depend on the order in which the store lists its
        // keys.
        keys.sort();
        // The prefix of a key does not decide: device_lock_after_checkout stays,
        // device_show_all_categories goes. server_url stays too, but with the new address in place
        // of "x".
        QCOMPARE(keys, (QStringList{"device_lock_after_checkout", "epos_certificate_pins", "printer_ip", "printer_model",
                                    "printer_port", "server_url"}));
        // Read through the class that uses the pins, so the kept JSON has to be still readable and
        // not merely present.
        QCOMPARE(printing::EposCertificatePins::pinned(QStringLiteral("192.168.1.20")), std::optional<QString>(QStringLiteral("AB12")));
        QCOMPARE(prefs.getString(QStringLiteral("server_url")), stored);
        QCOMPARE(prefs.getInt(QStringLiteral("printer_port")), 9100);
    }

    void notifierStartsFromTheStoredAddress()
    {
        // Has to be stored before the container's first read, since that is when the notifier
        // loads the address.
        m_platform->preferences().setString(QStringLiteral("server_url"), QStringLiteral("https://kasse.example.at"));
        QStringList lines;
        setLogSink([&](const QString& l) { lines << l; });
        state::ProviderContainer c;
        // The first read creates the notifier, which finishes its start within the call; no event
        // loop is run before the values are checked.
        QVERIFY(c.read(serverConfiguredProvider));
        QCOMPARE(c.read(serverUrlProvider), QStringLiteral("https://kasse.example.at"));
        QCOMPARE(ApiConfig::baseUrl(), QStringLiteral("https://kasse.example.at"));
        setLogSink(nullptr);
        QCOMPARE(lines.first(), QStringLiteral("[ServerConfigNotifier] Starting initialization..."));
        QVERIFY(lines.contains(QStringLiteral(
            "[ServerConfigNotifier] Initialization complete. State: isConfigured=true, serverUrl=https://kasse.example.at")));
    }

    void unreadableStoreLeavesTheTillUnconfigured()
    {
        // A usable address is stored, so an unconfigured till can only be the result of the
        // failing read.
        m_platform->preferences().setString(QStringLiteral("server_url"), QStringLiteral("https://kasse.example.at"));
        m_platform->preferences().failReads = true;
        QStringList lines;
        setLogSink([&](const QString& l) { lines << l; });
        state::ProviderContainer c;
        QVERIFY(!c.read(serverConfiguredProvider));
        setLogSink(nullptr);
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.startsWith(QStringLiteral("[ServerConfigNotifier] ERROR during initialization: "));
        }));
    }

    void setAndClearMoveEverythingThatWatches()
    {
        FakeBackend first;
        state::ProviderContainer c;
        QObject screen;
        QList<bool> configured;
        // The callback runs at once with the current value, which is why the expected list starts
        // with false before an address has been set.
        c.watch(serverConfiguredProvider, &screen, [&](bool v) { configured << v; });
        // Holding this pointer keeps the old service alive. Its memory cannot be reused, so a
        // different pointer later really means a different service.
        const auto before = c.read(plainServiceProvider);

        await(c.notifier(serverConfigProvider)->setServerUrl(first.baseUrl()));
        QCOMPARE(m_platform->preferences().getString(QStringLiteral("server_url")), first.baseUrl());
        // One entry per change: the start value and a single notification for the new address.
        QCOMPARE(configured, (QList<bool>{false, true}));
        const auto after = c.read(plainServiceProvider);
        QVERIFY(after != before);  // a new service for the new address
        QCOMPARE(after->baseUrl, first.baseUrl());

        await(c.notifier(serverConfigProvider)->clearServerUrl());
        QCOMPARE(configured, (QList<bool>{false, true, false}));
        // The key is removed, not set to an empty text.
        QVERIFY(!m_platform->preferences().contains(QStringLiteral("server_url")));
        QVERIFY(!ApiConfig::configuredAddress());
    }

    // The address has one home: whoever sets it there, the providers follow.
    void theProvidersFollowTheOneAddress()
    {
        state::ProviderContainer c;
        QVERIFY(!c.read(serverConfiguredProvider));
        // No notifier takes part here; the providers must notice a change made directly in
        // ApiConfig.
        ApiConfig::setConfiguredAddress(QStringLiteral("https://a.example"));
        QVERIFY(c.read(serverConfiguredProvider));
        QCOMPARE(c.read(serverUrlProvider), QStringLiteral("https://a.example"));
        QCOMPARE(c.read(plainServiceProvider)->baseUrl, QStringLiteral("https://a.example"));
        // A null string means no address: the till is unconfigured again and serverUrlProvider is
        // empty, not an empty text.
        ApiConfig::setConfiguredAddress(QString());
        QVERIFY(!c.read(serverConfiguredProvider));
        QVERIFY(!c.read(serverUrlProvider));
    }

    void failingStoreChangesNothing()
    {
        state::ProviderContainer c;
        m_platform->preferences().failWrites = true;
        QVERIFY(failureOf(c.notifier(serverConfigProvider)->setServerUrl(QStringLiteral("https://x.example"))));
        // An address that could not be stored would be gone at the next start, so neither the
        // providers nor ApiConfig may take it up in the meantime.
        QVERIFY(!c.read(serverConfiguredProvider));
        QVERIFY(!ApiConfig::configuredAddress());
    }

    void firstRequestAfterAChangeGoesToTheNewServer()
    {
        FakeBackend oldServer, newServer;
        oldServer.route("GET", "/api/pos/me", Response::json({{"server", "alt"}}));
        newServer.route("GET", "/api/pos/me", Response::json({{"server", "neu"}}));
        state::ProviderContainer c;
        await(c.notifier(serverConfigProvider)->setServerUrl(oldServer.baseUrl()));
        // The same client object is used before and after the change, so it has to follow the
        // current address and not keep the one it started with.
        auto client = c.read(apiClientProvider);
        QCOMPARE(await(client->get("/api/pos/me")).data["server"].toString(), QStringLiteral("alt"));
        // Two steps in this order: the reset clears the store and returns the normalised address,
        // then setConfigured() puts that address into the running state.
        const QString stored = ServerConfigService::resetForServerChange(newServer.baseUrl());
        c.notifier(serverConfigProvider)->setConfigured(stored);
        QCOMPARE(await(client->get("/api/pos/me")).data["server"].toString(), QStringLiteral("neu"));
        // One request on each side: nothing was sent to the old server after the change, nor sent
        // twice to the new one.
        QCOMPARE(newServer.requests().size(), size_t(1));
        QCOMPARE(oldServer.requests().size(), size_t(1));
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
};

VPOS_TEST_MAIN(ServerConfigTest)
#include "test_server_config.moc"
