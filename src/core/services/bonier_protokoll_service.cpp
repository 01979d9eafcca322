/*
 * Fetches a seat's booking log with one GET request and turns the JSON answer into entries. The
 * request, the parsing and the logging of the count share one try block, so a bad answer is
 * reported like a failed request. The service keeps nothing between calls except the client.
 */
#include "core/services/bonier_protokoll_service.h"

#include "core/error/exceptions.h"
#include "core/utils/log.h"

namespace vpos {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The answer of the booking-log request: {"entries": [...]}.
struct BonierEntries {
    std::vector<BonierEntry> entries;
    static BonierEntries fromJson(const json::Value& value)
    {
        // An answer without "entries" is an error, not an empty log.
        const json::RecordReader r(value, "BonierProtokoll");
        return {r.requiredRecords<BonierEntry>("entries")};
    }
};

}  // namespace

QCoro::Task<std::vector<BonierEntry>> BonierProtokollService::getEntriesForSeat(QString seatId, bool activeOnly,
                                                                                 QString branchId,
                                                                                 bool sinceLastClosing) const
{
    // The coroutine holds its own reference to the client, so the client outlives a service that
    // is destroyed while the request is running.
    auto client = m_client;
    try {
        // The three texts are filled in by one arg call, so a "%2" inside a seat id is not taken
        // for a placeholder.
        log("BonierProtokollService", QStringLiteral("Fetching entries for seat: %1 (activeOnly: %2, sinceLastClosing: %3)")
                                          .arg(seatId, flag(activeOnly), flag(sinceLastClosing)));
        QueryParameters query;
        query.append({QStringLiteral("seatId"), seatId});
        query.append({QStringLiteral("activeOnly"), flag(activeOnly)});
        query.append({QStringLiteral("sinceLastClosing"), flag(sinceLastClosing)});
        query.append({QStringLiteral("branchId"), branchId});
        const ApiResponse response =
            co_await client->get(QStringLiteral("/api/pos/bonier-protokoll"), std::move(query));
        std::vector<BonierEntry> entries = BonierEntries::fromJson(response.data).entries;
        log("BonierProtokollService",
            QStringLiteral("Loaded %1 entries for seat %2").arg(entries.size()).arg(seatId));
        co_return entries;
    } catch (...) {
        log("BonierProtokollService", QStringLiteral("Error loading entries: ") + errorText(std::current_exception()));
        // Rethrows the original exception with its type intact, so the caller can still tell
        // failures apart.
        throw;
    }
}

}  // namespace vpos
