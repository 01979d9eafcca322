#pragma once
// The back end's closings: the open figures of a date, stored daily
// closings and their history, shift closures and theirs, and the two
// creation requests. Every request goes through the application's ApiClient
// (its failures arrive as ApiError); answers are read strictly into the
// records of closing_records.h (json::FormatError otherwise).
//
// Branch keys and closing ids are written into the paths as one segment
// each: a character that would end the segment or start a query goes out
// escaped.
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/state/provider.h"
#include "features/closing/models/closing_records.h"

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vpos {

// What the creation of a daily closing answered.
struct TurnoverCreated {
    std::optional<QString> turnoverId;
    std::optional<std::int64_t> includedOrderCount;   // "turnoverData" → "includedOrderCount"
};

class ClosingService {
public:
    explicit ClosingService(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

    // GET /api/pos/closing/<branch>/<yyyy-MM-dd>: what is not yet closed.
    QCoro::Task<ClosingData> getClosingData(QString branchId, QString date) const;
    // GET /api/pos/turnover/<key>: a stored closing (the id's last segment).
    QCoro::Task<ClosingData> getTurnover(QString turnoverId) const;
    // GET /api/pos/turnover/history/<branch>?limit=20, in the answer's order.
    QCoro::Task<std::vector<TurnoverHistoryEntry>> getTurnoverHistory(QString branchId) const;
    // POST /api/pos/turnover/create. Any 2xx answer counts as created; a
    // "turnoverId" that is neither text nor null fails.
    QCoro::Task<TurnoverCreated> createTurnover(json::Object body) const;

    // GET /api/pos/shift-closure/history/<branch>?limit=20.
    QCoro::Task<std::vector<ShiftClosureHistoryEntry>> getShiftClosureHistory(QString branchId) const;
    // GET /api/pos/shift-closure/<key>.
    QCoro::Task<ShiftClosureData> getShiftClosure(QString closureId) const;
    // POST /api/pos/shift-closure/create; any 2xx counts as created. The
    // answer's "shiftClosureId" (text or null).
    QCoro::Task<std::optional<QString>> createShiftClosure(json::Object body) const;

private:
    std::shared_ptr<ApiClient> m_client;
};

// One segment of a path: percent-encoded where a character would change the path.
QString pathSegment(const QString& text);

// The service on the application's client.
extern const state::Provider<std::shared_ptr<ClosingService>> closingServiceProvider;

}  // namespace vpos
