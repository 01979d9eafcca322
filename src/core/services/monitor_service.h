#pragma once
// The kitchen monitor's one request: a table's order is done.
#include "core/network/api_client.h"

#include <QString>

#include <QCoroTask>

#include <memory>

namespace vpos {

class MonitorService {
public:
    explicit MonitorService(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

    // POST /api/pos/monitor/complete {"cartId": …}: the back end marks every
    // line of the cart as accepted by the kitchen. Status 200 completes it;
    // another success status throws "Failed to complete cart: <status>";
    // failures of the client pass through unchanged.
    QCoro::Task<> completeCart(QString cartId) const;

private:
    std::shared_ptr<ApiClient> m_client;
};

}  // namespace vpos
