#pragma once
// Loads the table map of one branch: sections, seats, open carts, staff and
// floor plan.
#include "core/models/map_data.h"
#include "core/network/api_client.h"

#include <QString>

#include <QCoroTask>

#include <memory>

namespace vpos {

class MapService {
public:
    explicit MapService(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

    // GET /api/pos/map-data?branchId=<branchId>, the id exactly as the caller
    // has it. Any failure is logged and raised again.
    QCoro::Task<MapData> getMapData(QString branchId) const;

private:
    std::shared_ptr<ApiClient> m_client;
};

}  // namespace vpos
