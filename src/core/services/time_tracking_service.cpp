/*
 * Sends clock-in and clock-out requests to the back end as JSON posts with the API client's auth
 * headers, and turns the answers into a time entry id or an exception. Both calls take one path:
 * build the body, post it, log the answer, and pass any status other than 200 to a helper that
 * throws. The service does not remember the id from clocking in, so the caller must keep it for
 * clocking out.
 */
#include "core/services/time_tracking_service.h"

#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/utils/log.h"

namespace vpos {

namespace {

void note(const QString& message)
{
    log("TimeTrackingService", message);
}

void logResponse(const PlainResponse& response)
{
    note(QStringLiteral("Response status: ") + QString::number(response.statusCode));
    note(QStringLiteral("Response body: ") + logExcerpt(response.body));
}

// The back end's reason for a refusal, or `fallback` when the answer has none
// (also when it is no JSON at all, as behind a failing proxy).
[[noreturn]] void refuse(const PlainResponse& response, const QString& fallback)
{
    // Stays in force unless the body is an object whose "error" is a non-empty string: {"error":
    // ""} or {"error": 5} keeps the fallback.
    QString message = fallback;
    try {
        const json::Value body = response.json();
        if (body.isObject() && body["error"].isString() && !body["error"].toString().isEmpty())
            message = body["error"].toString();
    } catch (const json::FormatError&) {
    }
    // A body that failed to parse arrives here too, so the caller gets ServiceException and not a
    // JSON error.
    throw ServiceException(message);
}

}  // namespace

QCoro::Task<QString> TimeTrackingService::clockIn(QString branchId, QString staffId) const
{
    note(QStringLiteral("🕐 Clocking in: staffId=") + staffId + QStringLiteral(", branchId=") + branchId);
    json::Object body = json::object();
    body["staffId"] = staffId;
    body["branchId"] = branchId;
    const PlainResponse response =
        co_await PlainHttp::post(backendUrl(m_baseUrl, QStringLiteral("/api/pos/time-tracking/clock-in")),
                                 ApiClient::authHeaders(), json::dump(body));
    logResponse(response);
    // Must come before the parsing below, or a refusal would surface as a missing id and hide the
    // server's reason. The helper does not return.
    if (response.statusCode != 200)
        refuse(response, QStringLiteral("Failed to clock in"));

    const json::Value answer = response.json();
    const json::RecordReader r(answer, "ClockInResponse");
    const QString timeEntryId = r.requiredString("timeEntryId");
    note(QStringLiteral("✅ Clocked in successfully: ") + timeEntryId);
    co_return timeEntryId;
}

QCoro::Task<> TimeTrackingService::clockOut(int breakMinutes, QString timeEntryId) const
{
    note(QStringLiteral("🕐 Clocking out: timeEntryId=") + timeEntryId + QStringLiteral(", breakMinutes=") +
         QString::number(breakMinutes));
    json::Object body = json::object();
    body["timeEntryId"] = timeEntryId;
    body["breakMinutes"] = breakMinutes;
    const PlainResponse response =
        co_await PlainHttp::post(backendUrl(m_baseUrl, QStringLiteral("/api/pos/time-tracking/clock-out")),
                                 ApiClient::authHeaders(), json::dump(body));
    logResponse(response);
    // Success rests on the status alone; the body is logged but not parsed.
    if (response.statusCode != 200)
        refuse(response, QStringLiteral("Failed to clock out"));
    note(QStringLiteral("✅ Clocked out successfully"));
}

}  // namespace vpos
