#include "core/services/map_service.h"

#include "core/error/exceptions.h"
#include "core/network/api_read.h"
#include "core/utils/log.h"

namespace vpos {

QCoro::Task<MapData> MapService::getMapData(QString branchId) const
{
    auto client = m_client;  // the service may be dropped while the request runs
    try {
        QueryParameters query;
        query.append({QStringLiteral("branchId"), branchId});
        // Read into records on a worker: the UI thread only compares and renders.
        co_return co_await getRecord(client, QStringLiteral("/api/pos/map-data"), std::move(query),
                                     [](const json::Value& answer) { return MapData::fromJson(answer); });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log("MapService", QStringLiteral("❌ Error fetching map data: ") + errorText(error));
        log("MapService", QStringLiteral("Stack trace: ") + exceptionTypeName(error));
        throw;
    }
}

}  // namespace vpos
