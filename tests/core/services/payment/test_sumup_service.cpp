/*
 * Runs SumUpService once as the desktop has it, without payment software, and once over
 * PresentBridge, which plays the software and counts what reaches it. Before each test, init()
 * builds a fresh backend whose settings route reads m_settings at the moment of the request, so a
 * test changes the backend's answer by assigning new bytes, even after the service exists. A
 * payment passes from the service's availability, which depends on the bridge and the cached
 * settings, to the bridge's checkout. The tests follow that path through results, log lines and
 * the counts of requests, set-ups and checkouts.
 */
#include "core/providers/payment_provider.h"
#include "core/services/payment/sumup_service.h"

#include "backend_fixture.h"
#include "task_probe.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using test::awaitTask;

namespace {

// The SumUp payment software as a phone would have it.
class PresentBridge : public SumUpBridge {
public:
    int setUps = 0;
    // Holds the amounts in call order, so its size also tells how many payments got as far as the
    // bridge.
    QList<double> checkouts;
    CheckoutAnswer checkoutAnswer{true, QStringLiteral("TX-SUMUP-1"), std::nullopt};

    bool isPresent() const override { return true; }
    QCoro::Task<> setUp() override
    {
        ++setUps;
        co_return;
    }
    QCoro::Task<LoginAnswer> login() override { co_return LoginAnswer{true, QStringLiteral("Willkommen")}; }
    QCoro::Task<> logout() override { co_return; }
    // An empty optional stands for software that gives no answer, which the service has to turn
    // into a plain false.
    QCoro::Task<std::optional<bool>> isLoggedIn() override { co_return std::nullopt; }
    QCoro::Task<CheckoutAnswer> checkout(QString, QString, double amount) override
    {
        checkouts << amount;
        co_return checkoutAnswer;
    }
};

}  // namespace

class SumUpServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BackendFixture> m_fx;
    // Shared with the route's handler, which keeps its own pointer to the same bytes.
    std::shared_ptr<QByteArray> m_settings;

    int settingsRequests() const { return int(m_fx->backend.requestsTo(QStringLiteral("/api/sumup/settings")).size()); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<test::BackendFixture>();
        m_settings = std::make_shared<QByteArray>(R"({"id":"/sumup/1","isActive":true,"merchantCode":"M1","isOAuthConnected":false})");
        m_fx->backend.route("GET", "/api/sumup/settings", [settings = m_settings](const test::Request&) {
            // Empty bytes become a 204 without a body, which is how a row can stand for a backend
            // that has no settings.
            return settings->isEmpty() ? test::Response{.status = 204, .body = {}} : test::Response::text(*settings, 200, "application/json");
        });
    }
    // The services are locals of the test functions, so they are gone before the fixture is, even
    // when a check fails and returns early.
    void cleanup() { m_fx.reset(); }

    // --- this desktop -----------------------------------------------------------

    void onTheDesktopSumUpNeverTakesOrApprovesAPayment()
    {
        // No bridge is passed, so the service falls back to its default one, which finds no
        // payment software on a desktop.
        SumUpService sumup(std::make_shared<ApiClient>());
        const SumUpAvailability availability = awaitTask(sumup.availability());
        QVERIFY(!availability.available);
        QCOMPARE(availability.message, SumUpService::notOnThisDeviceMessage());
        QVERIFY(!awaitTask(sumup.isAvailable()));

        const SumUpPaymentResult result = awaitTask(sumup.processPayment(QStringLiteral("order-1"), QStringLiteral("Bestellung Tisch 4"), 12.5));
        QVERIFY(!result.success);
        QVERIFY(!result.transactionCode);
        // The refusal is the availability message plus a sentence telling the cashier that nothing
        // was charged.
        QCOMPARE(result.message, SumUpService::notOnThisDeviceMessage() + QStringLiteral(" Es wurde nichts abgebucht."));
        QVERIFY(!sumup.isInitialized());

        // the start-up lines say why, once
        QCOMPARE(m_fx->logLines.count(QStringLiteral("[SumUpService] Attempting to initialize SumUp SDK...")), 1);
        QVERIFY(m_fx->logged(QStringLiteral("[SumUpService] ⚠️ SumUp is only supported on iOS and Android")));
        QVERIFY(m_fx->loggedStartingWith(QStringLiteral("[SumUpService] SumUp is not available on ")));
        // The missing software settles the matter before the settings are needed, so the backend
        // is not asked at all.
        QCOMPARE(settingsRequests(), 0);
    }

    void loginStateOnTheDesktop()
    {
        SumUpService sumup(std::make_shared<ApiClient>());
        // On the desktop the login calls do not throw to the caller: login() and isLoggedIn() give
        // false, and errors from logout() and isLoggedIn() end in the log.
        QVERIFY(!awaitTask(sumup.login()));
        QVERIFY(!awaitTask(sumup.isLoggedIn()));
        awaitTask(sumup.logout());
        QVERIFY(m_fx->loggedStartingWith(QStringLiteral("SumUp logout error: SumUp-Zahlungssoftware ist auf ")));
        QVERIFY(m_fx->loggedStartingWith(QStringLiteral("Error checking SumUp login status: ")));
    }

    // --- settings ---------------------------------------------------------------

    void readingSettings_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("active");
        // A missing id is read as an empty text and does not spoil the settings, whereas a wrong
        // type in the rows below rejects the whole record.
        QTest::newRow("active without id") << QByteArray(R"({"isActive":true})") << true << "" << true;
        QTest::newRow("inactive") << QByteArray(R"({"id":"x","isActive":false,"accessToken":null})") << true << "x" << false;
        QTest::newRow("no body") << QByteArray() << false << "" << false;
        QTest::newRow("isActive a text") << QByteArray(R"({"isActive":"true"})") << false << "" << false;
        QTest::newRow("merchant code a number") << QByteArray(R"({"isActive":true,"merchantCode":5})") << false << "" << false;
        QTest::newRow("OAuth flag a text") << QByteArray(R"({"isOAuthConnected":"nein"})") << false << "" << false;
    }
    void readingSettings()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        QFETCH(QString, id);
        QFETCH(bool, active);
        *m_settings = body;
        SumUpService sumup(std::make_shared<ApiClient>());
        const auto settings = awaitTask(sumup.loadSettings());
        QCOMPARE(settings.has_value(), read);
        if (read) {
            QCOMPARE(settings->id, id);
            QCOMPARE(settings->isActive, active);
        }
        // The service is new for each row, so a filled cache can only come from this load; a
        // failed one leaves it empty.
        QCOMPARE(sumup.cachedSettings().has_value(), read);
        // A 204 means no settings and stays silent. Only a body that is there but cannot be read
        // is logged as an error.
        const bool unreadable = !read && !body.isEmpty();
        QCOMPARE(m_fx->loggedStartingWith(QStringLiteral("Error loading SumUp settings: ")), unreadable);
    }

    // --- where the payment software exists --------------------------------------------

    void availabilityFollowsTheSettings()
    {
        // The test keeps its own pointer to the bridge so that it can read the counters after the
        // service has used it.
        auto bridge = std::make_shared<PresentBridge>();
        SumUpService sumup(std::make_shared<ApiClient>(), bridge);
        *m_settings = R"({"isActive":false})";
        SumUpAvailability availability = awaitTask(sumup.availability());
        QVERIFY(!availability.available);
        QCOMPARE(availability.message, QStringLiteral("SumUp ist nicht verfügbar. Bitte überprüfen Sie die Einstellungen."));
        QCOMPARE(bridge->setUps, 0);  // nothing set up for an inactive SumUp

        // the cache serves until settings are loaded again
        *m_settings = R"({"isActive":true})";
        // The backend already says active, but the answer is still false because the cached
        // inactive settings are used. The explicit loadSettings() below replaces them.
        QVERIFY(!awaitTask(sumup.isAvailable()));
        awaitTask(sumup.loadSettings());
        QVERIFY(awaitTask(sumup.isAvailable()));
        QVERIFY(awaitTask(sumup.isAvailable()));
        // Two positive answers came from one set-up: once it has succeeded, it is not repeated.
        QCOMPARE(bridge->setUps, 1);

        const SumUpPaymentResult paid = awaitTask(sumup.processPayment(QStringLiteral("order-2"), QStringLiteral("Bestellung"), 8.4));
        QVERIFY(paid.success);
        QCOMPARE(paid.transactionCode, QStringLiteral("TX-SUMUP-1"));
        QCOMPARE(bridge->checkouts, QList<double>{8.4});
        QVERIFY(awaitTask(sumup.login()));
        QVERIFY(m_fx->logged(QStringLiteral("[SumUpService] Login result: SUCCESS ✅")));
        QVERIFY(m_fx->logged(QStringLiteral("[SumUpService] Login message: Willkommen")));
        QVERIFY(!awaitTask(sumup.isLoggedIn()));  // no answer counts as not logged in

        // an amount that cannot be charged never reaches the software
        const SumUpPaymentResult refused = awaitTask(sumup.processPayment(QStringLiteral("order-3"), QString(), 0));
        QVERIFY(!refused.success);
        // The count is still 1 from the payment of 8.4, so the amount 0 was refused before
        // checkout() was called.
        QCOMPARE(bridge->checkouts.size(), 1);
    }

    void providerBuildsOneServiceOverTheApiClient()
    {
        state::ProviderContainer container;
        const auto sumup = container.read(sumupServiceProvider);
        QVERIFY(sumup);
        // A second read has to give the same object, since the settings cache and the set-up state
        // live in the service.
        QCOMPARE(container.read(sumupServiceProvider).get(), sumup.get());
        QVERIFY(!sumup->isInitialized());
    }
};

VPOS_TEST_MAIN(SumUpServiceTest)
#include "test_sumup_service.moc"
