#include "core/services/map_service.h"

#include "core/error/exceptions.h"
#include "core/utils/log.h"

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vpos {

namespace {

// The type of the failure: what the log has in place of a stack trace.
QString exceptionTypeName(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (...) {
#if defined(__GNUC__)
        if (const std::type_info* type = abi::__cxa_current_exception_type()) {
            int status = 0;
            std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                       std::free);
            return QString::fromUtf8(status == 0 && name ? name.get() : type->name());
        }
#endif
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(typeid(e).name());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

}  // namespace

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
