/*
 * Checks the settings a till works with: those of its branch, those of the company and the
 * switches kept on the device. Tests fill the route data of the fixture or replace a route, then
 * read through a service or a provider and compare results, recorded requests and log lines.
 * Branch settings can be read leniently with loadSettings(), which answers a failed load with a
 * fallback, or strictly with fetchSettings(), which throws. Company settings need a second request
 * for the hero image, whose failure does not spoil them. Both are held until the server changes,
 * the branch settings also until the branch changes; device switches go straight to the
 * preferences.
 */
#include "core/error/exceptions.h"
#include "core/network/api_error.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/device_settings_provider.h"
#include "core/providers/pos_settings_provider.h"

#include "await.h"
#include "data_services_fixture.h"
#include "event_loop.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// Builds the answer for one branch from its bare key. The id, the kitchen printer and erpEnabled
// all differ from the fallback, so a test that sees them knows that the answer was really read.
Json posSettingsOf(const std::string& branchId, bool monitor, const std::string& mode)
{
    return Json{{"id", "/pos-settings/" + branchId},
                {"branchId", "/branch/" + branchId},
                {"monitorEnabled", monitor},
                {"orderOutputMode", mode},
                {"kitchenPrinter", Json{{"id", "/printer/k"}, {"name", "Küche"}, {"ipAddress", "10.0.0.5"}}},
                {"barPrinter", nullptr},
                {"erpEnabled", true}};
}

// heroImageUrl is filled here, yet heroImageRule() expects no image when the separate hero image
// answer has none. The value from this answer must not reach the result.
Json companyNamed(const std::string& name, const std::string& pin)
{
    return Json{{"id", "/company/1"}, {"companyName", name}, {"logoUrl", "/logo.png"}, {"website", nullptr},
                {"receiptFooterText", "Danke!"}, {"posAdminPin", pin}, {"heroImageUrl", "https://cdn.example/hero.jpg"}};
}

// The branch id must come back just as the caller wrote it, with or without the prefix. A failing
// QCOMPARE leaves only this helper: the test counts as failed, but the caller runs on.
void verifyFallback(const POSSettings& settings, const QString& branchId)
{
    QCOMPARE(settings.branchId, branchId);
    QVERIFY(settings.monitorEnabled);
    QVERIFY(!settings.erpEnabled);
    QVERIFY(!settings.id);
    QVERIFY(!settings.orderOutputMode);
    QVERIFY(!settings.kitchenPrinter && !settings.barPrinter);
}

}  // namespace

class SettingsServicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new fixture for each test and each data row, so requests and log lines can be counted from
    // zero.
    void init() { f = std::make_unique<DataServicesFixture>(); }
    void cleanup() { f.reset(); }

    // --- till settings ------------------------------------------------------

    void branchKeyAndPrefixedIdAskForTheSamePath_data()
    {
        QTest::addColumn<QString>("branchId");
        QTest::newRow("bare key") << "b1";
        QTest::newRow("with prefix") << "/branch/b1";
    }
    void branchKeyAndPrefixedIdAskForTheSamePath()
    {
        QFETCH(QString, branchId);
        // The route data is keyed by the bare id, although both rows ask under /branch/b1.
        f->data.posSettings[QStringLiteral("b1")] = posSettingsOf("b1", false, "both");
        POSSettingsService service;
        const POSSettings settings = await(service.loadSettings(branchId));
        QCOMPARE(settings.orderOutputMode, QStringLiteral("both"));
        QCOMPARE(settings.kitchenPrinter->ipAddress, QStringLiteral("10.0.0.5"));
        QVERIFY(settings.erpEnabled);
        const Request& request = f->backend.requests().back();
        QVERIFY(request.authorized);
        // The bare key gets the prefix and the prefixed id does not get a second one, so both rows
        // end in the same query.
        QCOMPARE(request.query.toString(), QStringLiteral("branchId=/branch/b1"));
        QVERIFY(f->logged("[POSSettingsService] Fetching from: /api/pos/settings?branchId=/branch/b1"));
        QVERIFY(f->logged("[POSSettingsService] Response status: 200"));
        QVERIFY(f->logged("[POSSettingsService] ✅ Loaded settings: monitorEnabled=false"));
    }

    void anyLoadProblemGivesTheFallback_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error": "boom"})");
        QTest::newRow("not found") << 404 << QByteArray(R"({"error": "x"})");
        // The last three rows arrive with status 200, so the fallback must also cover bodies that
        // cannot be used: missing fields, no JSON at all, or a list where an object is expected.
        QTest::newRow("unreadable settings") << 200 << QByteArray(R"({"branchId": "/branch/b1"})");
        QTest::newRow("no json") << 200 << QByteArray("<html>");
        QTest::newRow("list") << 200 << QByteArray("[]");
    }
    void anyLoadProblemGivesTheFallback()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        f->backend.route("GET", "/api/pos/settings", Response::text(body, status, "application/json"));
        POSSettingsService service;
        // The caller sees no failure, only the defaults; the log lines checked next are what tells
        // a fallback from settings that were read.
        verifyFallback(await(service.loadSettings("b1")), QStringLiteral("b1"));
        QVERIFY(f->loggedStartingWith("[POSSettingsService] ❌ Error loading settings: "));
        QVERIFY(f->logged("[POSSettingsService] Using fallback defaults (monitor enabled)"));
        // The strict reading reports the failure instead of the monitor.
        bool failed = false;
        // The same route answers again, this time to the strict call. The rows fail in different
        // ways, so any std::exception counts.
        try {
            await(service.fetchSettings("b1"));
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);
    }

    void unreachableBackEndGivesTheFallback()
    {
        // Replaces the address of the fixture's back end, so there is no answer at all, not even
        // an error status.
        ApiConfig::setConfiguredAddress(closedPortAddress());
        POSSettingsService service;
        // Asked with the prefix, the fallback keeps the prefix; the rows above ask for "b1" and
        // get "b1".
        verifyFallback(await(service.loadSettings("/branch/b7")), QStringLiteral("/branch/b7"));
    }

    void branchIdCannotAddQueryParameters()
    {
        POSSettingsService service;
        // Unescaped, this id would add a second branchId for another branch and cut the rest off
        // at "#". The settings themselves do not matter here, only the recorded request.
        await(service.loadSettings("b1&branchId=/branch/b2#x"));
        const Request& request = f->backend.requests().back();
        QCOMPARE(request.query.queryItems().size(), 1);
        // The whole text stays one value. It does not begin with /branch/, so the prefix is put in
        // front of it.
        QCOMPARE(request.queryValue("branchId"), QStringLiteral("/branch/b1&branchId=/branch/b2#x"));
    }

    void posSettingsFollowTheCurrentBranch()
    {
        f->data.posSettings[QStringLiteral("b1")] = posSettingsOf("b1", true, "monitor-only");
        f->data.posSettings[QStringLiteral("b2")] = posSettingsOf("b2", false, "printer-only");
        auto container = f->makeContainer();
        QObject screen;
        state::AsyncValue<POSSettings> last;
        // Called at once and after each change, so last holds the newest state, be it loading,
        // error or value.
        container->watch(posSettingsProvider, &screen, [&](const state::AsyncValue<POSSettings>& v) { last = v; });
        QTRY_VERIFY(!last.isLoading());
        // Without a branch the provider ends in an error of its own and sends no request, as the
        // empty list below shows.
        QVERIFY(last.hasError());
        QCOMPARE(errorText(last.error()), QStringLiteral("Exception: No branchId set for POS settings"));
        QVERIFY(f->backend.requestsTo("/api/pos/settings").empty());

        container->setState(currentBranchIdProvider, std::optional<QString>(QStringLiteral("b1")));
        // The error from before may still be the latest state, so the wait is for a value that is
        // no longer loading.
        QTRY_VERIFY(last.hasValue() && !last.isLoading());
        QCOMPARE(last.value().orderOutputMode, QStringLiteral("monitor-only"));

        container->setState(currentBranchIdProvider, std::optional<QString>(QStringLiteral("/branch/b2")));
        // Waiting for a finished value alone could be met by the settings of b1; the output mode
        // tells the two branches apart.
        QTRY_VERIFY(!last.isLoading() && last.value().orderOutputMode == QStringLiteral("printer-only"));
        // Setting the same branch again loads nothing.
        container->setState(currentBranchIdProvider, std::optional<QString>(QStringLiteral("/branch/b2")));
        // Gives a load started by mistake the chance to reach the back end before the requests are
        // counted.
        processEvents();
        // One request for b1 and one for b2.
        QCOMPARE(f->backend.requestsTo("/api/pos/settings").size(), size_t(2));
        // Held while nobody watches.
        QCOMPARE(await(container->future(posSettingsProvider)).branchId, QStringLiteral("/branch/b2"));
        QCOMPARE(f->backend.requestsTo("/api/pos/settings").size(), size_t(2));
    }

    void posSettingsAreLoadedAgainFromANewServer()
    {
        f->data.posSettings[QStringLiteral("b1")] = posSettingsOf("b1", true, "monitor-only");
        auto container = f->makeContainer();
        container->setState(currentBranchIdProvider, std::optional<QString>(QStringLiteral("b1")));
        // Loads and holds the first server's answer; without this step the test would not show
        // that a held value is replaced.
        QCOMPARE(await(container->future(posSettingsProvider)).orderOutputMode, QStringLiteral("monitor-only"));

        FakeBackend second;
        backend::MasterDataRoutes secondData;
        // The same branch key with another output mode: the branch does not change below, so only
        // the new server can cause the second load.
        secondData.posSettings[QStringLiteral("b1")] = posSettingsOf("b1", false, "both");
        secondData.install(second);
        DataServicesFixture::changeServer(*container, second.baseUrl());
        QCOMPARE(await(container->future(posSettingsProvider)).orderOutputMode, QStringLiteral("both"));
        QCOMPARE(second.requestsTo("/api/pos/settings").size(), size_t(1));
    }

    // --- company settings ----------------------------------------------------

    void heroImageRule_data()
    {
        QTest::addColumn<QByteArray>("heroAnswer");
        QTest::addColumn<bool>("hasImage");
        // "\/" in place of "/": moc takes "//" inside a raw string for a comment.
        QTest::newRow("url sent") << QByteArray(R"({"heroImageUrl": "https:\/\/cdn\/x.jpg", "headerResourceId": null})") << true;
        // A resource id is enough, even with an empty URL.
        QTest::newRow("only a resource id") << QByteArray(R"({"heroImageUrl": "", "headerResourceId": "res-1"})") << true;
        // Empty texts count as absent, just like null or a missing key.
        QTest::newRow("both empty") << QByteArray(R"({"heroImageUrl": "", "headerResourceId": ""})") << false;
        QTest::newRow("both null") << QByteArray(R"({"heroImageUrl": null})") << false;
        QTest::newRow("no object") << QByteArray("[1]") << false;
        // A wrong type, like an answer that is no object, only means no image; the company
        // settings are still delivered.
        QTest::newRow("wrong type") << QByteArray(R"({"heroImageUrl": 7})") << false;
    }
    void heroImageRule()
    {
        QFETCH(QByteArray, heroAnswer);
        QFETCH(bool, hasImage);
        f->data.companySettings = companyNamed("Gasthaus Lind", "4711");
        f->backend.route("GET", "/api/pos/hero-image", Response::text(heroAnswer, 200, "application/json"));
        auto container = f->makeContainer();
        const auto settings = await(container->future(companySettingsProvider));
        QVERIFY(settings);
        QCOMPARE(settings->companyName, QStringLiteral("Gasthaus Lind"));
        QCOMPARE(settings->posAdminPin, QStringLiteral("4711"));
        if (hasImage)
            QCOMPARE(settings->heroImageUrl, f->backend.baseUrl() + "/api/pos/hero-image/image");
        else
            QVERIFY(!settings->heroImageUrl);
    }

    void failedHeroImageLeavesTheSettings()
    {
        f->data.companySettings = companyNamed("Gasthaus Lind", "4711");
        f->backend.route("GET", "/api/pos/hero-image", Response::error(500, "kaputt"));
        auto container = f->makeContainer();
        const auto settings = await(container->future(companySettingsProvider));
        // A 500 for the image costs only the image; the settings are still a value and not an
        // error.
        QVERIFY(settings && !settings->heroImageUrl);
        QVERIFY(f->loggedStartingWith("[CompanySettingsProvider] Error loading hero image: "));
        // 4711 is the admin PIN of this company. It must not turn up in any log line, including
        // those written about the failure.
        for (const QString& line : f->logLines)
            QVERIFY2(!line.contains(QStringLiteral("4711")), qPrintable(line));
    }

    void nullBodyMeansNoSettingsWithoutAskingForTheImage()
    {
        // No company settings are filled in, so the back end has none to give. That is a valid,
        // empty result and not the error state, and the image is not asked for.
        auto container = f->makeContainer();
        QVERIFY(!await(container->future(companySettingsProvider)));
        QVERIFY(f->backend.requestsTo("/api/pos/hero-image").empty());
    }

    void failedCompanySettingsAreTheErrorState_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("unreachable");
        QTest::newRow("500") << 500 << QByteArray(R"({"error": "x"})") << false;
        QTest::newRow("list") << 200 << QByteArray("[]") << false;
        QTest::newRow("id missing") << 200 << QByteArray(R"({"companyName": "x"})") << false;
        // Status and body play no part in this row, as the address is moved to a closed port
        // before the first load.
        QTest::newRow("unreachable") << 0 << QByteArray() << true;
    }
    void failedCompanySettingsAreTheErrorState()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, unreachable);
        f->backend.route("GET", "/api/pos/company-settings", Response::text(body, status, "application/json"));
        auto container = f->makeContainer();
        // After the container is made but before the provider is first used, so the first load
        // already goes to the closed port.
        if (unreachable)
            ApiConfig::setConfiguredAddress(closedPortAddress());
        QObject screen;
        state::AsyncValue<std::optional<CompanySettings>> last;
        container->watch(companySettingsProvider, &screen,
                         [&](const state::AsyncValue<std::optional<CompanySettings>>& v) { last = v; });
        QTRY_VERIFY(!last.isLoading());
        QVERIFY(last.hasError());
        // An error must stay distinct from "no settings", which would be a value holding an empty
        // optional.
        QVERIFY(!last.hasValue());
        QVERIFY(f->loggedStartingWith("[CompanySettingsProvider] Error loading company settings: "));
    }

    void companySettingsAreReadOncePerServer()
    {
        f->data.companySettings = companyNamed("Gasthaus Lind", "4711");
        auto container = f->makeContainer();
        QCOMPARE(await(container->future(companySettingsProvider))->companyName, QStringLiteral("Gasthaus Lind"));
        // Changes the back end's data without telling the till. A single request in total shows
        // that the second read was served from what is held.
        f->data.companySettings = companyNamed("Umbenannt", "0000");
        await(container->future(companySettingsProvider));
        QCOMPARE(f->backend.requestsTo("/api/pos/company-settings").size(), size_t(1));

        // Another server: another tenant, another admin PIN.
        FakeBackend second;
        backend::MasterDataRoutes secondData;
        secondData.companySettings = companyNamed("Seewirt", "1234");
        // Any text that is not empty will do, since only its presence decides whether there is an
        // image.
        secondData.heroImage = Json{{"heroImageUrl", "x"}};
        secondData.install(second);
        QObject drawer;
        std::optional<QString> pin;
        container->watch(companySettingsProvider, &drawer,
                         [&](const state::AsyncValue<std::optional<CompanySettings>>& v) {
                             // Skips loading and error states. The value is itself an optional, so
                             // it is checked as well before the PIN is taken from it.
                             if (!v.isLoading() && v.hasValue() && *v.valueOrNull())
                                 pin = (*v.valueOrNull())->posAdminPin;
                         });
        // Set already by the call to watch(), from the held settings and without another load. It
        // is the old PIN, not the "0000" of the renamed company.
        QCOMPARE(pin, std::optional<QString>(QStringLiteral("4711")));
        DataServicesFixture::changeServer(*container, second.baseUrl());
        // The watcher must be given the new server's PIN; without a new load the old company's
        // would stay in use.
        QTRY_COMPARE(pin, std::optional<QString>(QStringLiteral("1234")));
        const auto settings = await(container->future(companySettingsProvider));
        // The image address is built from the current server, so it has to move with the change.
        QCOMPARE(settings->heroImageUrl, second.baseUrl() + "/api/pos/hero-image/image");
    }

    // --- device settings -----------------------------------------------------

    void deviceSettingsDefaultToFalseAndAreStored()
    {
        auto container = f->makeContainer();
        // Preferences are read within the call, so a device switch has its value on the first read
        // without a loading phase.
        QVERIFY(!container->read(deviceLockAfterCheckoutProvider).isLoading());
        // Nothing has been stored yet, and a missing key means false.
        QCOMPARE(container->read(deviceLockAfterCheckoutProvider).value(), false);
        QCOMPARE(container->read(deviceShowAllCategoriesProvider).value(), false);

        QObject settingsScreen;
        std::vector<bool> seen;
        // The first call delivers the current false, the setter below the true. value() needs no
        // guard here, as the switch is neither loading nor failed.
        container->watch(deviceLockAfterCheckoutProvider, &settingsScreen,
                         [&](const state::AsyncValue<bool>& v) { seen.push_back(v.value()); });
        // The setters finish within the call, so the watcher and the store can be checked without
        // waiting.
        container->notifier(deviceLockAfterCheckoutProvider)->setLockAfterCheckout(true);
        container->notifier(deviceShowAllCategoriesProvider)->setShowAllCategories(true);
        QCOMPARE(seen, (std::vector<bool>{false, true}));
        QCOMPARE(f->platform.preferences().getBool("device_lock_after_checkout"), std::optional<bool>(true));
        QCOMPARE(f->platform.preferences().getBool("device_show_all_categories"), std::optional<bool>(true));

        // The next run reads what was stored.
        auto nextRun = f->makeContainer();
        QCOMPARE(nextRun->read(deviceLockAfterCheckoutProvider).value(), true);
        QCOMPARE(nextRun->read(deviceShowAllCategoriesProvider).value(), true);
    }

    void deviceSettingStoreFailures()
    {
        auto container = f->makeContainer();
        f->platform.preferences().failReads = true;
        // A fresh container, so the switch has to be read from the failing store and cannot come
        // from an earlier read.
        state::ProviderContainer unreadable;
        // A store that cannot be read gives the error state and not the false that stands for a
        // missing key.
        QVERIFY(unreadable.read(deviceShowAllCategoriesProvider).hasError());
        QVERIFY(!unreadable.read(deviceShowAllCategoriesProvider).hasValue());
        // Reads have to work again first: the lock switch of the other container is used only
        // below, and its own load must succeed.
        f->platform.preferences().failReads = false;

        f->platform.preferences().failWrites = true;
        bool threw = false;
        try {
            container->notifier(deviceLockAfterCheckoutProvider)->setLockAfterCheckout(true);
        } catch (const platform::PreferencesError&) {
            threw = true;
        }
        QVERIFY(threw);
        // The caller gets the exception, yet the switch keeps the new value for this run. This
        // differs from the server address, where a failed write changes nothing.
        QCOMPARE(container->read(deviceLockAfterCheckoutProvider).value(), true);
    }

private:
    std::unique_ptr<DataServicesFixture> f;
};

VPOS_TEST_MAIN(SettingsServicesTest)
#include "test_settings_services.moc"
