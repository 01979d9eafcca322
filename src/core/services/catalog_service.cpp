/*
 * Fetches the whole catalogue in one request and gives it back as finished records. The status is
 * checked first, then the body is parsed on a worker and the coroutine awaits the result. Nothing
 * is cached, so each call loads everything again.
 */
#include "core/services/catalog_service.h"

#include "core/error/exceptions.h"
#include "core/json/read_off_thread.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/utils/log.h"

namespace vpos {

QCoro::Task<CatalogData> CatalogService::getCatalog() const
{
    const QUrl url = backendUrl(m_baseUrl, QStringLiteral("/api/pos/catalog"));
    log("CatalogService", QStringLiteral("Fetching catalog from: ") + m_baseUrl + QStringLiteral("/api/pos/catalog"));

    const PlainResponse response = co_await PlainHttp::get(url, ApiClient::authHeaders());
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to load catalog: ") + QString::number(response.statusCode));

    // Read into records on a worker: the UI thread gets the finished catalogue.
    // (The task is named: GCC 12 mishandles temporaries inside a co_await.)
    auto read = json::readOffThread(response.body, [](const json::Value& body) { return CatalogData::fromJson(body); });
    // The lambda captures nothing, so the worker shares no state with this object. A failed read
    // surfaces at this wait and leaves getCatalog at once; the counts below are logged only for a
    // complete catalogue.
    CatalogData catalog = co_await std::move(read);
    log("CatalogService", QStringLiteral("Loaded %1 categories, %2 products, %3 meta-categories, %4 sides")
                              .arg(catalog.categories.size())
                              .arg(catalog.products.size())
                              .arg(catalog.metaCategories.size())
                              .arg(catalog.sides.size()));
    co_return catalog;
}

}  // namespace vpos
