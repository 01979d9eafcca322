/*
 * Asks the back end for a branch's till settings with one GET and turns the JSON answer into
 * POSSettings. fetchSettings does the request and throws on any status but 200; loadSettings wraps
 * it, logs whatever was thrown and hands out fallbackSettings instead. The service keeps no
 * settings between calls.
 */
#include "core/services/pos_settings_service.h"

#include "core/error/exceptions.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
void note(const QString& message)
{
    log("POSSettingsService", message);
}
}  // namespace

POSSettings POSSettingsService::fallbackSettings(const QString& branchId)
{
    POSSettings settings;
    settings.branchId = branchId;
    settings.monitorEnabled = true;
    settings.erpEnabled = false;
    return settings;
}

QCoro::Task<POSSettings> POSSettingsService::fetchSettings(QString branchId) const
{
    // The copy in the coroutine frame keeps the client alive until the answer is in, even if the
    // service is destroyed meanwhile.
    auto client = m_client;
    note(QStringLiteral("Loading settings for branchId: ") + branchId);
    const QString queryId =
        branchId.startsWith(QLatin1String("/branch/")) ? branchId : QStringLiteral("/branch/") + branchId;
    // The id goes into the query as it is; only characters that would
    // change the request (such as '&' or '#') are escaped.
    const QString path = QStringLiteral("/api/pos/settings?branchId=") + encodeQueryComponent(queryId);
    note(QStringLiteral("Fetching from: ") + path);

    const ApiResponse response = co_await client->get(path);
    note(QStringLiteral("Response status: ") + QString::number(response.statusCode));
    note(QStringLiteral("Response data: ") + logExcerpt(response.data.toJsonText()));
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to load POS settings: ") + QString::number(response.statusCode));

    POSSettings settings = POSSettings::fromJson(response.data);
    note(QStringLiteral("✅ Loaded settings: monitorEnabled=") +
         (settings.monitorEnabled ? QStringLiteral("true") : QStringLiteral("false")));
    co_return settings;
}

QCoro::Task<POSSettings> POSSettingsService::loadSettings(QString branchId) const
{
    try {
        // Awaited inside the try, and with branchId copied, so an error from the request or from
        // reading the answer reaches the catch and the fallback still has the id.
        co_return co_await fetchSettings(branchId);
    } catch (...) {
        note(QStringLiteral("❌ Error loading settings: ") + errorText(std::current_exception()));
        note(QStringLiteral("Using fallback defaults (monitor enabled)"));
    }
    co_return fallbackSettings(branchId);
}

}  // namespace vpos
