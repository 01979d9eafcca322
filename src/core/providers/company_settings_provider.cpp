/*
 * Loads the company settings in two requests, first the settings and then the hero image, and
 * merges both into one JSON object before it is parsed. A failure of the settings request or of
 * the parsing is logged and rethrown, so the provider ends in its error state; a failure of the
 * image request is only logged and leaves the settings without an image.
 */
#include "core/providers/company_settings_provider.h"

#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/providers/server_config_provider.h"
#include "core/utils/log.h"

namespace vpos {

namespace {

void note(const QString& message)
{
    log("CompanySettingsProvider", message);
}

// Only a missing or empty text counts as blank; one made of spaces does not.
bool isBlank(const std::optional<QString>& text)
{
    return !text || text->isEmpty();
}

// Whether the back end has a hero image. The address the back end sends is
// only a sign that there is one: the image is always fetched from our own
// server.
QCoro::Task<bool> heroImageExists(std::shared_ptr<ApiClient> client)
{
    const ApiResponse response = co_await client->get(QStringLiteral("/api/pos/hero-image"));
    if (!response.data.isObject())
        co_return false;
    const json::RecordReader r(response.data, "HeroImage");
    co_return !isBlank(r.optionalString("heroImageUrl")) || !isBlank(r.optionalString("headerResourceId"));
}

QCoro::Task<std::optional<CompanySettings>> loadCompanySettings(std::shared_ptr<ApiClient> client)
{
    json::Object settings;
    try {
        const ApiResponse response = co_await client->get(QStringLiteral("/api/pos/company-settings"));
        // JSON null means that there are no settings and is a valid answer; any other non-object
        // is an error.
        if (response.data.isNull())
            co_return std::nullopt;
        if (!response.data.isObject())
            throw json::FormatError(QStringLiteral("CompanySettings"), QString(),
                                    QStringLiteral("Antwort ist kein JSON-Objekt"));
        settings = response.data.toObject();
        // Clears whatever address came with the settings, so that only the image check below can
        // set one.
        settings["heroImageUrl"] = nullptr;
    } catch (...) {
        note(QStringLiteral("Error loading company settings: ") + errorText(std::current_exception()));
        throw;
    }

    try {
        if (co_await heroImageExists(client))
            settings["heroImageUrl"] = ApiConfig::baseUrl() + QStringLiteral("/api/pos/hero-image/image");
    } catch (...) {
        note(QStringLiteral("Error loading hero image: ") + errorText(std::current_exception()));
    }

    try {
        const json::Value value = json::Value::fromObject(settings);
        co_return CompanySettings::fromJson(value);
    } catch (...) {
        note(QStringLiteral("Error loading company settings: ") + errorText(std::current_exception()));
        throw;
    }
}

}  // namespace

const state::FutureProvider<std::optional<CompanySettings>> companySettingsProvider(
    [](state::Ref ref) -> QCoro::Task<std::optional<CompanySettings>> {
        // The admin PIN, name, logo and hero image belong to the server they came from.
        ref.watch(serverUrlProvider);
        // Read, not watched: the server address above decides when the settings are loaded again.
        const auto client = ref.read(apiClientProvider);
        co_return co_await loadCompanySettings(client);
    },
    "companySettingsProvider");

}  // namespace vpos
