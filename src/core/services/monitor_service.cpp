/*
 * Posts the completion of one cart and turns any status but 200 into an exception.
 */
#include "core/services/monitor_service.h"

#include "core/error/exceptions.h"

namespace vpos {

QCoro::Task<> MonitorService::completeCart(QString cartId) const
{
    // This local copy keeps the client alive should the service go away during the request.
    auto client = m_client;
    json::Object body = json::object();
    body["cartId"] = cartId;
    const ApiResponse response = co_await client->post(QStringLiteral("/api/pos/monitor/complete"), std::move(body));
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to complete cart: ") + QString::number(response.statusCode));
}

}  // namespace vpos
