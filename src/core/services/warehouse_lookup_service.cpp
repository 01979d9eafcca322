/*
 * Fetches warehouse articles and catalogues through the shared ApiClient and turns the JSON
 * answers into models. Each request takes the same path: build the query, await the GET, read the
 * answer, and fall through to an empty result when something throws. A caller therefore cannot
 * tell a failed request from one that found nothing. The providers at the end create the service
 * and load one catalogue per branch.
 */
#include "core/services/warehouse_lookup_service.h"

namespace vpos {

namespace {

// The query of a warehouse request: `key`=`value` (when a key is given), then
// the branch unless it is empty. Built outside the co_await expressions (GCC
// cannot keep brace lists alive across a suspension).
QueryParameters withBranch(const QString& key, const QString& value, const QString& branchId)
{
    // The key decides whether the pair is sent, not the value: "q" with an empty value is still
    // appended, while an empty key with branch "b1" leaves just branchId=b1.
    QueryParameters query;
    if (!key.isEmpty())
        query.append({key, value});
    if (!branchId.isEmpty())
        query.append({QStringLiteral("branchId"), branchId});
    return query;
}

}  // namespace

QCoro::Task<std::vector<WarehouseLookupItem>> WarehouseLookupService::search(QString query, QString branchId) const
{
    // The coroutine frame keeps its own share of the client, so the request outlives a service
    // released while it is suspended; nothing after the await touches the service.
    auto client = m_client;
    try {
        QueryParameters parameters = withBranch(QStringLiteral("q"), query, branchId);
        const ApiResponse response =
            co_await client->get(QStringLiteral("/api/pos/warehouse-lookup"), std::move(parameters));
        const json::RecordReader answer(response.data, "WarehouseLookup");
        if (const auto items = answer.optionalArray("items"))
            co_return readObjectElements<WarehouseLookupItem>(*items);
    } catch (...) {
    }
    co_return std::vector<WarehouseLookupItem>();
}

QCoro::Task<std::optional<WarehouseLookupItem>> WarehouseLookupService::findByBarcode(QString barcode,
                                                                                     QString branchId) const
{
    auto client = m_client;
    try {
        QueryParameters parameters = withBranch(QStringLiteral("barcode"), barcode, branchId);
        const ApiResponse response =
            co_await client->get(QStringLiteral("/api/pos/warehouse-lookup"), std::move(parameters));
        const json::RecordReader answer(response.data, "WarehouseLookup");
        // An absent or non-object "item" is no error here; it drops through to nullopt.
        if (const auto item = answer.find("item"); item && item->isObject())
            co_return WarehouseLookupItem::fromJson(*item);
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<WarehouseCatalog> WarehouseLookupService::loadCatalog(QString branchId) const
{
    auto client = m_client;
    try {
        QueryParameters parameters = withBranch(QString(), QString(), branchId);
        const ApiResponse response =
            co_await client->get(QStringLiteral("/api/pos/warehouse-catalog"), std::move(parameters));
        co_return WarehouseCatalog::fromJson(response.data);
    } catch (...) {
    }
    co_return WarehouseCatalog();
}

const state::Provider<std::shared_ptr<WarehouseLookupService>> warehouseLookupServiceProvider(
    [](state::Ref& ref) { return std::make_shared<WarehouseLookupService>(ref.read(apiClientProvider)); },
    "warehouseLookupServiceProvider");

const state::FutureProviderFamily<WarehouseCatalog, QString> warehouseCatalogProvider =
    state::FutureProviderFamily<WarehouseCatalog, QString>(
        [](state::Ref ref, QString branchId) -> QCoro::Task<WarehouseCatalog> {
            // Read, not watched: a new service does not reload the catalogue. A failed request
            // arrives as data with an empty catalogue, since loadCatalog swallows the exception.
            const auto service = ref.read(warehouseLookupServiceProvider);
            co_return co_await service->loadCatalog(branchId);
        },
        "warehouseCatalogProvider")
        .autoDispose();

}  // namespace vpos
