/*
 * Drives the warehouse lookup service, the catalog provider and the BonierProtokoll service
 * against a test back end that records each request. Before a test, init() builds a fresh fixture
 * and fills its data; the test then awaits a service call and checks the result, the recorded
 * query or both. Where a test needs an odd or failing answer, it replaces the route before the
 * call. The two services treat failure differently: the lookups turn it into an empty result
 * without logging, while the BonierProtokoll service logs it and lets the exception reach the
 * caller.
 */
#include "core/error/exceptions.h"
#include "core/network/api_error.h"
#include "core/providers/bonier_protokoll_provider.h"
#include "core/services/warehouse_lookup_service.h"

#include "await.h"
#include "data_services_fixture.h"
#include "event_loop.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// The id also makes the article number, so "w1" gives "A-w1", which findByBarcode() checks. Price
// and tax are always filled in, because an item without sellPrice is dropped from search results.
Json article(const std::string& id, const std::string& name, const std::string& barcode, bool available = true)
{
    return Json{{"id", id},         {"name", name},          {"articleNumber", "A-" + id}, {"barcode", barcode},
                {"sellPrice", 2.5}, {"sellTax", 20},         {"stock", 12},                {"unit", "Stk"},
                {"available", available}};
}

// The action goes in unchecked, so a test can pass a name that the parser does not know. Seat,
// cart and timestamp are the three values the back end filters by in these tests.
Json bonierEntry(const std::string& id, const std::string& seatId, const std::string& cartId,
                 const std::string& timestamp, const std::string& action = "item-added")
{
    return Json{{"id", id},
                {"cartId", cartId},
                {"seatId", seatId},
                {"timestamp", timestamp},
                {"staffId", "/staff/1"},
                {"staffName", "Eva"},
                {"action", action},
                {"items", Json::array({Json{{"productId", "/product/1"}, {"productName", "Cola"}, {"quantity", 2},
                                            {"price", 3.5}}})}};
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, and init() and cleanup() run around each row, so a route replaced for one row
// does not reach the next.
class WarehouseAndBonierServicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        f = std::make_unique<DataServicesFixture>();
        // Two articles that differ in availability: a search for "cola" matches the first, and the
        // catalog must leave out the second, so both tests expect one hit.
        f->data.warehouseItems = Json::array({article("w1", "Cola 0,5", "9001"), article("w2", "Chips", "9002", false)});
        f->data.warehouseCategories = Json::array({Json{{"id", "/category/__shop__"}, {"name", "Shop"}}});
    }
    // Runs after a failed check too, since QCOMPARE and QVERIFY merely return from the test slot.
    void cleanup() { f.reset(); }

    void searchSendsTheBranchOnlyWhenGiven()
    {
        WarehouseLookupService service(std::make_shared<ApiClient>());
        const auto withoutBranch = await(service.search("cola", ""));
        QCOMPARE(withoutBranch.size(), size_t(1));
        QCOMPARE(withoutBranch[0].name, QStringLiteral("Cola 0,5"));
        // Comparing the whole query string proves that an empty branch leaves the parameter out,
        // instead of sending it with no value.
        QCOMPARE(f->backend.requests().back().query.toString(), QStringLiteral("q=cola"));

        // The ampersand has to be escaped in the URL. Unescaped, it would end the value of q after
        // "Chips " and start another parameter, and the count of two below would fail.
        await(service.search("Chips & Co", "/branch/b1"));
        const Request& request = f->backend.requests().back();
        QCOMPARE(request.query.queryItems().size(), 2);
        QCOMPARE(request.query.queryItems()[0].first, QStringLiteral("q"));
        QCOMPARE(request.queryValue("q"), QStringLiteral("Chips & Co"));
        QCOMPARE(request.query.queryItems()[1].first, QStringLiteral("branchId"));
        QCOMPARE(request.queryValue("branchId"), QStringLiteral("/branch/b1"));
    }

    void searchGivesEmptyListOnAnyFailure_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        // A broken entry costs only itself: the string "x" is skipped and the valid object beside
        // it still counts, hence 1.
        QTest::newRow("object and string") << QByteArray(R"({"items": [{"id": "w1", "name": "Cola", "sellPrice": 2, "sellTax": 20}, "x"]})")
                                           << 200 << 1;
        // Same object as above but without a price, so it is skipped and the list ends up empty.
        QTest::newRow("single object lacks sellPrice") << QByteArray(R"({"items": [{"id": "w1", "name": "Cola", "sellTax": 20}]})")
                                                       << 200 << 0;
        QTest::newRow("no items") << QByteArray("{}") << 200 << 0;
        QTest::newRow("items null") << QByteArray(R"({"items": null})") << 200 << 0;
        QTest::newRow("body is a list") << QByteArray("[]") << 200 << 0;
        QTest::newRow("items not a list") << QByteArray(R"({"items": {"id": "w1"}})") << 200 << 0;
        QTest::newRow("server error") << QByteArray(R"({"error": "x"})") << 500 << 0;
    }
    void searchGivesEmptyListOnAnyFailure()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, expected);
        // The body is sent as raw text, so the rows can hold shapes that the normal back end data
        // would not produce.
        f->backend.route("GET", "/api/pos/warehouse-lookup", Response::text(body, status, "application/json"));
        WarehouseLookupService service(std::make_shared<ApiClient>());
        QCOMPARE(int(await(service.search("cola", "b1")).size()), expected);
        // Lookup failures stay silent, even for status 500; the BonierProtokoll service does log
        // its own.
        QVERIFY(f->logLines.isEmpty());
    }

    void findByBarcode()
    {
        WarehouseLookupService service(std::make_shared<ApiClient>());
        const auto found = await(service.findByBarcode("9001", "b1"));
        QVERIFY(found);
        QCOMPARE(found->id, QStringLiteral("w1"));
        QCOMPARE(found->articleNumber, QStringLiteral("A-w1"));
        const Request& request = f->backend.requests().back();
        QCOMPARE(request.query.queryItems()[0].first, QStringLiteral("barcode"));
        QCOMPARE(request.queryValue("branchId"), QStringLiteral("b1"));
        // An unknown barcode gives an empty optional, not an error, and the empty branch is again
        // left out of the query.
        QVERIFY(!await(service.findByBarcode("0000", "")));
        QVERIFY(!f->backend.requests().back().query.hasQueryItem("branchId"));
    }

    // Each row is an answer from which no complete item can be read: null, missing, of the wrong
    // type, without a name, or an error status.
    void findByBarcodeGivesNothingOnOddAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("item null") << QByteArray(R"({"item": null})") << 200;
        QTest::newRow("no item") << QByteArray("{}") << 200;
        QTest::newRow("item string") << QByteArray(R"({"item": "w1"})") << 200;
        QTest::newRow("item lacks name") << QByteArray(R"({"item": {"id": "w1", "sellPrice": 1, "sellTax": 20}})") << 200;
        QTest::newRow("not found") << QByteArray(R"({"error": "x"})") << 404;
    }
    void findByBarcodeGivesNothingOnOddAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        f->backend.route("GET", "/api/pos/warehouse-lookup", Response::text(body, status, "application/json"));
        WarehouseLookupService service(std::make_shared<ApiClient>());
        QVERIFY(!await(service.findByBarcode("9001", "b1")));
    }

    void failedConnectionGivesEmptyResults()
    {
        // Has to come before the calls, so that they go to a port where nobody listens and fail
        // without any HTTP answer.
        ApiConfig::setConfiguredAddress(closedPortAddress());
        WarehouseLookupService service(std::make_shared<ApiClient>());
        QVERIFY(await(service.search("cola", "")).empty());
        QVERIFY(!await(service.findByBarcode("9001", "")));
        // A default catalog has no content, so this comparison covers categories and items at
        // once.
        QVERIFY(await(service.loadCatalog("b1")) == WarehouseCatalog());
    }

    void loadCatalog()
    {
        WarehouseLookupService service(std::make_shared<ApiClient>());
        const WarehouseCatalog catalog = await(service.loadCatalog(""));
        QVERIFY(f->backend.requests().back().query.isEmpty());
        QCOMPARE(catalog.categories.size(), size_t(1));
        QCOMPARE(catalog.items.size(), size_t(1));  // the unavailable article stays out
        await(service.loadCatalog("/branch/b1"));
        QCOMPARE(f->backend.requests().back().queryValue("branchId"), QStringLiteral("/branch/b1"));

        // The item has no sellPrice and the category has nothing but an id. Neither may show up in
        // the result, which must equal a default catalog.
        f->backend.route("GET", "/api/pos/warehouse-catalog",
                         Response::json(Json{{"categories", Json::array({Json{{"id", "c"}}})},
                                             {"items", Json::array({Json{{"id", "w9"}, {"name", "Ohne Preis"}}})}}));
        QVERIFY(await(service.loadCatalog("b1")) == WarehouseCatalog());
    }

    void warehouseCatalogIsHeldOnlyWhileWatched()
    {
        auto container = f->makeContainer();
        // Stands in for a widget that watches the provider. It sits in a unique_ptr so that the
        // test can end its life, and with it the watch, before the container goes.
        auto screen = std::make_unique<QObject>();
        size_t items = 0;
        container->watch(warehouseCatalogProvider("b1"), screen.get(), [&](const state::AsyncValue<WarehouseCatalog>& v) {
            // States without data are passed over, so items keeps its last count while a load is
            // running.
            if (v.hasValue())
                items = v.value().items.size();
        });
        QTRY_COMPARE(items, size_t(1));
        f->data.warehouseItems.push_back(article("w3", "Bier", "9003"));
        // Changing the back end data does not reach the loaded catalog by itself; invalidating
        // starts a new load, which then finds w1 and w3.
        container->invalidate(warehouseCatalogProvider("b1"));
        QTRY_COMPARE(items, size_t(2));
        screen.reset();
        // The unwatched catalog is not expected to be gone until the event loop has run.
        processEvents();
        QVERIFY(!container->exists(warehouseCatalogProvider("b1")));
    }

    void bonierRequestSendsEveryParameterInOrder()
    {
        // e1 and e3 share seat 4 but differ in cart, time and action, while e2 belongs to another
        // seat. Each filter below can thus be seen by which ids remain.
        f->data.bonierEntries = Json::array({bonierEntry("e1", "/seat/4", "cart-a", "2026-03-14T10:00:00Z"),
                                             bonierEntry("e2", "/seat/5", "cart-b", "2026-03-14T10:05:00Z"),
                                             bonierEntry("e3", "/seat/4", "cart-c", "2026-03-14T11:00:00Z", "cart-paid")});
        BonierProtokollService service(std::make_shared<ApiClient>());
        const auto entries = await(service.getEntriesForSeat("/seat/4", true, "", false));
        const Request& request = f->backend.requests().back();
        // Unlike the warehouse lookup, this service sends branchId even when it is empty.
        QCOMPARE(request.query.toString(),
                 QStringLiteral("seatId=/seat/4&activeOnly=true&sinceLastClosing=false&branchId="));
        // No cart of this seat is open on the back end.
        QVERIFY(entries.empty());
        QVERIFY(f->logged("[BonierProtokollService] Fetching entries for seat: /seat/4 (activeOnly: true, sinceLastClosing: false)"));
        QVERIFY(f->logged("[BonierProtokollService] Loaded 0 entries for seat /seat/4"));

        const auto all = await(service.getEntriesForSeat("/seat/4", false, "/branch/b1", false));
        QCOMPARE(all.size(), size_t(2));
        QCOMPARE(all[0].id, QStringLiteral("e1"));
        QCOMPARE(all[1].action, BonierAction(BonierAction::cartPaid));

        f->data.activeCartIds = {QStringLiteral("cart-c")};
        // The bare id "4" finds the same seat as "/seat/4". With cart-c open, e1 drops out because
        // its cart-a is not.
        const auto active = await(service.getEntriesForSeat("4", true, "b1", false));
        QCOMPARE(active.size(), size_t(1));
        QCOMPARE(active[0].cartId, QStringLiteral("cart-c"));

        // The closing at 10:30 lies between e1 at 10:00 and e3 at 11:00, so sinceLastClosing
        // leaves e3 alone.
        f->data.lastClosingAt = QDateTime::fromString("2026-03-14T10:30:00Z", Qt::ISODate);
        const auto recent = await(service.getEntriesForSeat("/seat/4", false, "b1", true));
        QCOMPARE(recent.size(), size_t(1));
        QCOMPARE(recent[0].id, QStringLiteral("e3"));
    }

    void bonierFailuresAreLoggedAndRaisedAgain()
    {
        auto unknown = bonierEntry("e1", "/seat/4", "cart-a", "2026-03-14T10:00:00Z", "item-exploded");
        // The valid e0 comes first to show that one unknown action fails the whole answer; the
        // good entries are not returned without the bad one.
        f->backend.route("GET", "/api/pos/bonier-protokoll",
                         Response::json(Json{{"entries", Json::array({bonierEntry("e0", "/seat/4", "c", "2026-03-14T09:00:00Z"), unknown})}}));
        BonierProtokollService service(std::make_shared<ApiClient>());
        std::optional<json::FormatError> format;
        QVERIFY(as(failureOf(service.getEntriesForSeat("/seat/4", false, "", false)), format));
        QVERIFY(format->message().contains(QStringLiteral("Unknown BonierAction: item-exploded")));
        QVERIFY(f->loggedStartingWith("[BonierProtokollService] Error loading entries: FormatException"));

        // An entry that is a string raises the same error type here, whereas the warehouse search
        // skips it.
        f->backend.route("GET", "/api/pos/bonier-protokoll", Response::json(Json{{"entries", Json::array({"e1"})}}));
        QVERIFY(as(failureOf(service.getEntriesForSeat("/seat/4", false, "", false)), format));

        // An error status arrives as ApiError with its code kept, so callers can tell it from an
        // answer they could not parse.
        f->backend.route("GET", "/api/pos/bonier-protokoll", Response::error(500, "kaputt"));
        std::optional<ApiError> apiError;
        QVERIFY(as(failureOf(service.getEntriesForSeat("/seat/4", false, "", false)), apiError));
        QCOMPARE(apiError->statusCode(), 500);
    }

private:
    // Set by init() and freed by cleanup(), so it is null outside a running test.
    std::unique_ptr<DataServicesFixture> f;
};

// The .moc file included below is needed because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
VPOS_TEST_MAIN(WarehouseAndBonierServicesTest)
#include "test_warehouse_and_bonier_services.moc"
