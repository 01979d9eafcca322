/*
 * Checks how the catalogue and the map data of a branch are read from a fake back end, first by
 * calling the services directly and then through providers in a container. A test puts its answer
 * into `f->data` or replaces a route, awaits or watches the result, and then looks at the parsed
 * data, the recorded requests and the log. The back end reads `f->data` when a request arrives, so
 * changing it between two loads shows whether the second one really asked again. The direct tests
 * cover parsing and failures, the container tests how long loaded data is kept and when it is read
 * anew.
 */
#include "core/error/exceptions.h"
#include "core/network/api_error.h"
#include "core/providers/catalog_provider.h"
#include "core/platform/heap.h"
#include "core/providers/map_provider.h"

#include "await.h"
#include "data_services_fixture.h"
#include "event_loop.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// The smallest complete catalogue: one product in one category, tied together by the category id.
// The product name is the mark by which a test tells one answer of the back end from another.
Json catalogWith(const std::string& productName)
{
    return Json{{"categories", Json::array({Json{{"id", "/category/1"}, {"name", "Getränke"}}})},
                {"products", Json::array({Json{{"id", "/product/1"}, {"name", productName}, {"price", 3.5},
                                               {"tax", 20}, {"category", "/category/1"}}})},
                {"metaCategories", Json::array()},
                {"sides", Json::array()}};
}

// The same idea for a branch, with the branch name as the mark. The cart list is empty here, so a
// cart in a result must come from the cart store.
Json mapDataNamed(const std::string& branchName)
{
    return Json{{"branch", Json{{"id", "/branch/b1"}, {"name", branchName}}},
                {"sections", Json::array({Json{{"id", "/section/s1"}, {"name", "Saal"}}})},
                {"seats", Json::array({Json{{"id", "/seat/1"}, {"name", "Tisch 1"}, {"section", "/section/s1"}}})},
                {"carts", Json::array()}};
}

}  // namespace

// QtTest runs the private slots as tests. A slot ending in `_data` is not a test itself but fills
// the rows for the slot of the same name without the ending.
class CatalogAndMapServicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so request counts, log lines, replaced routes and
    // the clock start afresh and never carry over.
    void init() { f = std::make_unique<DataServicesFixture>(); }
    // Runs even when a failed check left the test early. Containers and services are locals of the
    // test, so they are gone before the fixture they talk to.
    void cleanup() { f.reset(); }

    void catalogIsReadWithTheTokenAndLogged()
    {
        f->data.catalog = catalogWith("Cola");
        // One list is missing and the other is null. Both have to be read as empty lists, unlike a
        // missing product list, which is an error.
        f->data.catalog.erase("metaCategories");
        f->data.catalog["sides"] = nullptr;
        CatalogService service(f->backend.baseUrl());
        const CatalogData catalog = await(service.getCatalog());
        QCOMPARE(catalog.products.size(), size_t(1));
        QCOMPARE(catalog.products[0].name, QStringLiteral("Cola"));
        QVERIFY(catalog.metaCategories.empty());
        QVERIFY(catalog.sides.empty());
        QVERIFY(f->backend.requests().back().authorized);
        QVERIFY(f->logged("[CatalogService] Fetching catalog from: " + f->backend.baseUrl() + "/api/pos/catalog"));
        QVERIFY(f->logged("[CatalogService] Loaded 1 categories, 1 products, 0 meta-categories, 0 sides"));
    }

    // Only status 200 counts as success. The bodies for 204 and 201 hold no products, so reading
    // them first would give a FormatException; the expected status text therefore also proves that
    // the status is judged before the body.
    void catalogFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("204 is no catalogue") << 204 << QByteArray() << "Exception: Failed to load catalog: 204";
        QTest::newRow("500") << 500 << QByteArray(R"({"error": "boom"})") << "Exception: Failed to load catalog: 500";
        QTest::newRow("201 is not 200 either") << 201 << QByteArray("{}") << "Exception: Failed to load catalog: 201";
        QTest::newRow("products missing") << 200 << QByteArray(R"({"categories": []})") << "FormatException";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << "FormatException";
    }
    void catalogFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Takes the place of the answer built from `f->data`, which could produce neither a wrong
        // status nor broken JSON.
        f->backend.route("GET", "/api/pos/catalog", Response::text(body, status, "application/json"));
        CatalogService service(f->backend.baseUrl());
        const std::exception_ptr failure = failureOf(service.getCatalog());
        // Only the beginning is compared, so a row can ask for a FormatException without fixing
        // the details that follow.
        QVERIFY(errorText(failure).startsWith(expected));
        QVERIFY(!f->loggedStartingWith("[CatalogService] Loaded"));
    }

    void catalogConnectionFailureReachesTheCaller()
    {
        // Nothing answers at this address, so there is no status to report. The socket error has
        // to arrive with its own type, not turned into the general "Failed to load catalog" text.
        CatalogService service(closedPortAddress());
        std::optional<SocketException> socket;
        QVERIFY(as(failureOf(service.getCatalog()), socket));
    }

    void catalogDataIsDroppedWhenNobodyWatches()
    {
        f->data.catalog = catalogWith("Cola");
        auto container = f->makeContainer();
        std::vector<state::AsyncValue<CatalogData>> seen;
        // Held by pointer because destroying the object is what ends its watch; the test needs to
        // choose that moment.
        auto screen = std::make_unique<QObject>();
        container->watch(catalogDataProvider, screen.get(),
                         [&](const state::AsyncValue<CatalogData>& v) { seen.push_back(v); });
        QTRY_VERIFY(!seen.empty() && seen.back().hasValue());
        QCOMPARE(f->backend.requestsTo("/api/pos/catalog").size(), size_t(1));

        // A second watcher shares the loaded catalogue.
        auto other = std::make_unique<QObject>();
        bool otherHasData = false;
        container->watch(catalogDataProvider, other.get(),
                         [&](const state::AsyncValue<CatalogData>& v) { otherHasData = v.hasValue(); });
        // No event loop runs between `watch()` and this check, so the new watcher must have been
        // given the loaded value during the call itself.
        QVERIFY(otherHasData);
        screen.reset();
        // Unwatched data is dropped by way of the event loop, so the events have to run before
        // either outcome means anything. Here the second watcher still holds the data.
        processEvents();
        QVERIFY(container->exists(catalogDataProvider));
        other.reset();
        processEvents();
        QVERIFY(!container->exists(catalogDataProvider));

        // The next screen loads it again, with what the back end has now.
        f->data.catalog = catalogWith("Fanta");
        auto next = std::make_unique<QObject>();
        QString name;
        container->watch(catalogDataProvider, next.get(), [&](const state::AsyncValue<CatalogData>& v) {
            // The first states arrive while the request is running and have no value yet; reading
            // one without this check would be an error.
            if (v.hasValue())
                name = v.value().products[0].name;
        });
        QTRY_COMPARE(name, QStringLiteral("Fanta"));
        // Two in total: one load shared by the first two watchers, and one for the screen that
        // came after the drop.
        QCOMPARE(f->backend.requestsTo("/api/pos/catalog").size(), size_t(2));
    }

    void catalogFollowsAChangeOfServer()
    {
        f->data.catalog = catalogWith("Cola");
        auto container = f->makeContainer();
        QObject screen;
        QString name;
        container->watch(catalogDataProvider, &screen, [&](const state::AsyncValue<CatalogData>& v) {
            if (v.hasValue())
                name = v.value().products[0].name;
        });
        QTRY_COMPARE(name, QStringLiteral("Cola"));
        const auto before = container->read(catalogServiceProvider);

        FakeBackend second;
        backend::MasterDataRoutes secondData;
        secondData.catalog = catalogWith("Almdudler");
        secondData.install(second);
        DataServicesFixture::changeServer(*container, second.baseUrl());
        // The watch was set up before the change and is not renewed. The new name can arrive only
        // if the provider follows the server and loads again for those already watching.
        QTRY_COMPARE(name, QStringLiteral("Almdudler"));
        QVERIFY(container->read(catalogServiceProvider) != before);
        QCOMPARE(container->read(catalogServiceProvider)->baseUrl(), second.baseUrl());
        // The old back end has seen just the first load, so the reload went to the new address
        // alone.
        QCOMPARE(f->backend.requestsTo("/api/pos/catalog").size(), size_t(1));
    }

    // Both spellings of the id must find the entry stored under `b1`, and the query must carry the
    // spelling the caller used, without shortening or completing it.
    void mapDataIsRequestedWithTheBranchIdAsGiven_data()
    {
        QTest::addColumn<QString>("branchId");
        QTest::newRow("path-like") << "/branch/b1";
        QTest::newRow("bare key") << "b1";
    }
    void mapDataIsRequestedWithTheBranchIdAsGiven()
    {
        QFETCH(QString, branchId);
        f->data.mapData[QStringLiteral("b1")] = mapDataNamed("Zentrale");
        MapService service(std::make_shared<ApiClient>());
        const MapData map = await(service.getMapData(branchId));
        QCOMPARE(map.branch.name, QStringLiteral("Zentrale"));
        QCOMPARE(map.seats.size(), size_t(1));
        const Request& request = f->backend.requests().back();
        QCOMPARE(request.path, QStringLiteral("/api/pos/map-data"));
        QCOMPARE(request.queryValue("branchId"), branchId);
        QVERIFY(request.authorized);
    }

    // The big answers are read on a worker; once no answer has come for a
    // second, the freed heap of the older records goes back, once for a burst.
    void readAnswersHandTheHeapBackWhenQuiet()
    {
        f->data.mapData[QStringLiteral("b1")] = mapDataNamed("Zentrale");
        f->data.catalog = catalogWith("Cola");
        MapService service(std::make_shared<ApiClient>());
        CatalogService catalogue(f->backend.baseUrl());
        // The counter belongs to the process, not to the fixture, so earlier tests may have raised
        // it. Only the difference from this value counts.
        const int before = platform::heapReleases();
        QCOMPARE(await(service.getMapData("b1")).branch.name, QStringLiteral("Zentrale"));
        f->platform.clock().advance(std::chrono::milliseconds(600));
        QCOMPARE(await(catalogue.getCatalog()).products.size(), size_t(1));
        // The map data is now 1200 ms old, which would be enough on its own. The catalogue
        // restarted the wait, though, and only 600 ms have passed since then.
        f->platform.clock().advance(std::chrono::milliseconds(600));
        QCOMPARE(platform::heapReleases(), before);  // the catalogue came 600 ms ago
        // 600 + 500 = 1100 ms since the last answer, past the second of quiet. The release has to
        // happen while the clock is advanced, as no events are processed before the check.
        f->platform.clock().advance(std::chrono::milliseconds(500));
        QCOMPARE(platform::heapReleases(), before + 1);
        // A long silence brings no further release; it takes a new answer to start another wait.
        f->platform.clock().advance(std::chrono::seconds(5));
        QCOMPARE(platform::heapReleases(), before + 1);
    }

    void mapDataCarriesTheOpenCartsOfTheBranch()
    {
        backend::CartStore carts;
        const Json items = Json::array({Json{{"productId", "/product/1"}, {"productName", "Cola"}, {"quantity", 2},
                                             {"price", 3.5}, {"tax", 20}, {"addedAt", "2026-03-14T11:00:00Z"}}});
        // Of the three carts only this one may appear: the second is completed and the third
        // belongs to another branch. Its id is assigned by the store, so the check below takes it
        // from here.
        const Json open = carts.addCart("/seat/1", "/branch/b1", items);
        carts.addCart("/seat/1", "/branch/b1", items, "completed");
        carts.addCart("/seat/7", "/branch/b2", items);
        f->data.mapData[QStringLiteral("b1")] = mapDataNamed("Zentrale");
        // The fixture keeps a pointer to a local, so `carts` has to live until the request has
        // been answered.
        f->data.cartStore = &carts;
        MapService service(std::make_shared<ApiClient>());
        const MapData map = await(service.getMapData("b1"));
        QCOMPARE(map.carts.size(), size_t(1));
        QCOMPARE(map.carts[0].id, QString::fromStdString(open["id"].get<std::string>()));
        QCOMPARE(map.carts[0].items[0].quantity, 2);
    }

    void mapDataFailuresAreLoggedAndRaisedAgain()
    {
        MapService service(std::make_shared<ApiClient>());
        std::optional<ApiError> apiError;
        // No map data is stored under this id, which gives the 404. The service logs the failure
        // and passes it on with its type, so the caller can still read the status.
        QVERIFY(as(failureOf(service.getMapData("unknown")), apiError));
        QCOMPARE(apiError->statusCode(), 404);
        QVERIFY(f->loggedStartingWith("[MapService] ❌ Error fetching map data: "));
        QVERIFY(f->loggedStartingWith("[MapService] Stack trace: "));

        // Without this, the log check for the second failure could be met by lines left from the
        // first.
        f->logLines.clear();
        // The branch is a text where an object is expected, so the request succeeds and the
        // reading fails.
        f->backend.route("GET", "/api/pos/map-data", Response::json(Json{{"branch", "Zentrale"}}));
        std::optional<json::FormatError> format;
        QVERIFY(as(failureOf(service.getMapData("b1")), format));
        QVERIFY(f->loggedStartingWith("[MapService] ❌ Error fetching map data: FormatException"));
    }

    void mapDataIsKeptPerBranchUntilInvalidated()
    {
        f->data.mapData[QStringLiteral("b1")] = mapDataNamed("Zentrale");
        f->data.mapData[QStringLiteral("b2")] = mapDataNamed("Filiale");
        auto container = f->makeContainer();
        QCOMPARE(await(container->future(mapDataProvider("b1"))).branch.name, QStringLiteral("Zentrale"));
        QCOMPARE(await(container->future(mapDataProvider("b2"))).branch.name, QStringLiteral("Filiale"));
        // Gives the container its chance to drop the entry. Catalogue data would be gone after
        // this; map data has to stay.
        processEvents();
        // Nobody watches, and still nothing is loaded again.
        QVERIFY(container->exists(mapDataProvider("b1")));
        await(container->future(mapDataProvider("b1")));
        // One request for each branch; the third await was served from the kept entry.
        QCOMPARE(f->backend.requestsTo("/api/pos/map-data").size(), size_t(2));

        // A screen sees the last data while its entry is read again.
        f->data.mapData[QStringLiteral("b1")] = mapDataNamed("Zentrale neu");
        QObject screen;
        std::vector<state::AsyncValue<MapData>> seen;
        container->watch(mapDataProvider("b1"), &screen,
                         [&](const state::AsyncValue<MapData>& v) { seen.push_back(v); });
        container->invalidate(mapDataProvider("b1"));
        // Relies on `invalidate()` having reported the reload to the watcher already. Otherwise
        // the last state would still be the old, finished one and the wait would end at once.
        QTRY_VERIFY(!seen.back().isLoading());
        QCOMPARE(seen.back().value().branch.name, QStringLiteral("Zentrale neu"));
        bool refreshedWithOldData = false;
        // Looks for at least one state that was refreshing and still carried the old name.
        // `value()` is read only for refreshing states, which hold the earlier data.
        for (const auto& v : seen)
            refreshedWithOldData |= v.isRefreshing() && v.value().branch.name == QStringLiteral("Zentrale");
        QVERIFY(refreshedWithOldData);
        QCOMPARE(f->backend.requestsTo("/api/pos/map-data").size(), size_t(3));

        // Invalidating the family reloads every branch on its next use.
        f->data.mapData[QStringLiteral("b2")] = mapDataNamed("Filiale neu");
        container->invalidateFamily(mapDataProvider);
        QCOMPARE(await(container->future(mapDataProvider("b2"))).branch.name, QStringLiteral("Filiale neu"));
        // 3 so far, plus `b2` awaited above, plus `b1`, which reloads by itself because a screen
        // watches it. Nobody awaits that last one, hence the waiting check.
        QTRY_COMPARE(f->backend.requestsTo("/api/pos/map-data").size(), size_t(5));
    }

    void failedMapReloadKeepsTheLastData()
    {
        f->data.mapData[QStringLiteral("b1")] = mapDataNamed("Zentrale");
        auto container = f->makeContainer();
        QObject screen;
        state::AsyncValue<MapData> last;
        container->watch(mapDataProvider("b1"), &screen, [&](const state::AsyncValue<MapData>& v) { last = v; });
        QTRY_VERIFY(last.hasValue());
        // Replaced only after the first load succeeded, so there is earlier data to keep.
        f->backend.route("GET", "/api/pos/map-data", Response::error(500, "kaputt"));
        container->invalidate(mapDataProvider("b1"));
        QTRY_VERIFY(!last.isLoading());
        // Error and value exist side by side: a screen can show the failure and go on drawing the
        // last known map.
        QVERIFY(last.hasError());
        QCOMPARE(last.value().branch.name, QStringLiteral("Zentrale"));
    }

private:
    // The test object lives through all tests, so this is set in `init()` and empty again after
    // `cleanup()`.
    std::unique_ptr<DataServicesFixture> f;
};

// The include after it is needed because a class with Q_OBJECT is defined in a .cpp file; its
// generated code has to be compiled into the same unit.
VPOS_TEST_MAIN(CatalogAndMapServicesTest)
#include "test_catalog_and_map_services.moc"
