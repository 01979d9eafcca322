#include "core/services/map_service.h"

#include "core/error/exceptions.h"
#include "core/utils/log.h"

namespace vpos {

QCoro::Task<MapData> MapService::getMapData(QString branchId) const
{
    auto client = m_client;  // the service may be dropped while the request runs
    try {
        QueryParameters query;
        query.append({QStringLiteral("branchId"), branchId});
        const ApiResponse response = co_await client->get(QStringLiteral("/api/pos/map-data"), std::move(query));
        co_return MapData::fromJson(response.data);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log("MapService", QStringLiteral("❌ Error fetching map data: ") + errorText(error));
        log("MapService", QStringLiteral("Stack trace: ") + exceptionTypeName(error));
        throw;
    }
}

}  // namespace vpos
