#pragma once
// Reads the booking log of a seat: what was added, removed, sent, moved and
// paid there, by whom.
#include "core/models/bonier_protokoll.h"
#include "core/network/api_client.h"

#include <QString>

#include <QCoroTask>

#include <memory>
#include <vector>

namespace vpos {

class BonierProtokollService {
public:
    explicit BonierProtokollService(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

    // GET /api/pos/bonier-protokoll with seatId, activeOnly, sinceLastClosing
    // and branchId (always sent, also when empty). The answer's "entries" in
    // answer order; any failure is logged and raised again.
    QCoro::Task<std::vector<BonierEntry>> getEntriesForSeat(QString seatId, bool activeOnly, QString branchId,
                                                            bool sinceLastClosing) const;

private:
    std::shared_ptr<ApiClient> m_client;
};

}  // namespace vpos
