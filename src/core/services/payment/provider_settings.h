#pragma once
// Reading a payment provider's settings object from the back end, the one way
// the card-terminal and SumUp services share: a GET through the API client;
// status 200 with a body is read into the provider's record; any other status
// and every failure give no settings, never an exception.
#include "core/json/json.h"
#include "core/network/api_client.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vpos {

template <class Settings>
struct ProviderSettingsLoad {
    std::optional<Settings> settings;   // read from a 200 answer with a body
    // Without settings: "HTTP <status>" for an answer of another status (or
    // 200 without a body), the error's text for a failure.
    QString message;
    bool failed = false;                // a failure (not merely another status)
};

namespace detail {
struct RawSettingsLoad {
    std::optional<json::Value> body;
    QString message;
    bool failed = false;
};
// The GET; failures are caught and given as text (errorText).
QCoro::Task<RawSettingsLoad> fetchProviderSettings(std::shared_ptr<ApiClient> client, QString path);
QString settingsErrorText(const std::exception& e);
}  // namespace detail

// `read` turns the body into the record and may throw (a body that is not an
// object, a value of the wrong type): that counts as a failure.
template <class Settings>
QCoro::Task<ProviderSettingsLoad<Settings>> loadProviderSettings(std::shared_ptr<ApiClient> client, QString path,
                                                                std::function<Settings(const json::Value&)> read)
{
    const detail::RawSettingsLoad raw = co_await detail::fetchProviderSettings(std::move(client), std::move(path));
    ProviderSettingsLoad<Settings> out;
    out.message = raw.message;
    out.failed = raw.failed;
    if (raw.body) {
        try {
            out.settings = read(*raw.body);
        } catch (const std::exception& e) {
            out.message = detail::settingsErrorText(e);
            out.failed = true;
        }
    }
    co_return out;
}

}  // namespace vpos
