/*
 * Runs the settings GET for the template in the header, which gets a plain record back and need
 * not handle a thrown request error itself.
 */
#include "core/services/payment/provider_settings.h"

#include "core/error/exceptions.h"

namespace vpos::detail {

QString settingsErrorText(const std::exception& e) { return errorText(e); }

QCoro::Task<RawSettingsLoad> fetchProviderSettings(std::shared_ptr<ApiClient> client, QString path)
{
    RawSettingsLoad out;
    try {
        const ApiResponse answer = co_await client->get(path);
        // A 404 gives "HTTP 404" with failed left false.
        if (answer.statusCode == 200 && !answer.data.isNull())
            out.body = answer.data;
        else
            out.message = QStringLiteral("HTTP %1").arg(answer.statusCode);
    } catch (const std::exception& e) {
        out.message = errorText(e);
        out.failed = true;
    }
    co_return out;
}

}  // namespace vpos::detail
