/*
 * Turns each closing request into one awaited ApiClient call followed by one reading of the
 * answer. The fetching methods return whole records or histories, while the creating methods move
 * the caller's body into the request and pick single fields out of the reply. Closing ids go
 * through idKey() before pathSegment(); branch keys and dates go straight into pathSegment().
 * Nothing is kept between calls, and errors from the client or the readers pass to the awaiting
 * caller.
 */
#include "features/closing/services/closing_service.h"

#include "core/auth/user.h"

#include <QUrl>

namespace vpos {

namespace {

// An answer that is not an object gives none instead of an error, so a creation answered with an
// empty body or a list still counts as done. Within an object the reader decides, and a value of
// the wrong type throws.
std::optional<QString> optionalTextOf(const json::Value& answer, const char* record, std::string_view key)
{
    if (!answer.isObject())
        return std::nullopt;
    const json::RecordReader r(answer, record);
    return r.optionalString(key);
}

}  // namespace

// "a/b?c" becomes "a%2Fb%3Fc" and so stays one segment. The encoded bytes are plain ASCII, so
// fromLatin1() loses nothing.
QString pathSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QCoro::Task<ClosingData> ClosingService::getClosingData(QString branchId, QString date) const
{
    const ApiResponse response =
        co_await m_client->get(QStringLiteral("/api/pos/closing/") + pathSegment(branchId) + QLatin1Char('/') + pathSegment(date));
    co_return ClosingData::fromJson(response.data);
}

QCoro::Task<ClosingData> ClosingService::getTurnover(QString turnoverId) const
{
    const ApiResponse response = co_await m_client->get(QStringLiteral("/api/pos/turnover/") + pathSegment(idKey(turnoverId)));
    co_return ClosingData::fromJson(response.data);
}

QCoro::Task<std::vector<TurnoverHistoryEntry>> ClosingService::getTurnoverHistory(QString branchId) const
{
    const ApiResponse response =
        co_await m_client->get(QStringLiteral("/api/pos/turnover/history/") + pathSegment(branchId) + QStringLiteral("?limit=20"));
    co_return readTurnoverHistory(response.data);
}

QCoro::Task<TurnoverCreated> ClosingService::createTurnover(json::Object body) const
{
    const ApiResponse response = co_await m_client->post(QStringLiteral("/api/pos/turnover/create"), std::move(body));
    TurnoverCreated created;
    created.turnoverId = optionalTextOf(response.data, "TurnoverCreated", "turnoverId");
    // The count is a mere extra: when it or its parent is missing or of another type, it stays
    // unset and the creation still succeeds, unlike a malformed "turnoverId", which throws above.
    if (response.data.isObject())
        if (const std::optional<json::Value> data = response.data.find("turnoverData"); data && data->isObject())
            if (const std::optional<json::Value> count = data->find("includedOrderCount"); count && count->isInt())
                created.includedOrderCount = count->toInt64();
    co_return created;
}

QCoro::Task<std::vector<ShiftClosureHistoryEntry>> ClosingService::getShiftClosureHistory(QString branchId) const
{
    const ApiResponse response = co_await m_client->get(QStringLiteral("/api/pos/shift-closure/history/") +
                                                        pathSegment(branchId) + QStringLiteral("?limit=20"));
    co_return readShiftClosureHistory(response.data);
}

QCoro::Task<ShiftClosureData> ClosingService::getShiftClosure(QString closureId) const
{
    const ApiResponse response = co_await m_client->get(QStringLiteral("/api/pos/shift-closure/") + pathSegment(idKey(closureId)));
    co_return ShiftClosureData::fromJson(response.data);
}

QCoro::Task<std::optional<QString>> ClosingService::createShiftClosure(json::Object body) const
{
    const ApiResponse response = co_await m_client->post(QStringLiteral("/api/pos/shift-closure/create"), std::move(body));
    co_return optionalTextOf(response.data, "ShiftClosureCreated", "shiftClosureId");
}

const state::Provider<std::shared_ptr<ClosingService>> closingServiceProvider(
    [](state::Ref& ref) { return std::make_shared<ClosingService>(ref.watch(apiClientProvider)); }, "closingServiceProvider");

}  // namespace vpos
