#pragma once
#include <QString>

#include <optional>

namespace vpos {

// The server address for the whole process. Start-up copies the stored
// "server_url" into it; the server configuration state and the change-server
// dialog set it; nothing else writes it. It is never persisted here.
class ApiConfig {
public:
    ApiConfig() = delete;

    static std::optional<QString> configuredAddress();
    static void setConfiguredAddress(std::optional<QString> address);

    // The base of every back-end request, read again at every use: the
    // configured address, or, when none is configured (none, empty or
    // "__DEV_MODE__"), the development address. A release build has no
    // development address and gives "" instead, so nothing is sent anywhere.
    static QString baseUrl();
    static QString developmentUrl();
};

}  // namespace vpos
