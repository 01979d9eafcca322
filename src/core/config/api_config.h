#pragma once
#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace vpos {

// The server address for the whole process, and its only home. Start-up
// copies the stored "server_url" into it; the server configuration notifier
// sets it (also for the change-server dialog) and publishes it to the
// providers by listening here, so nobody writes the address twice. It is
// never persisted here.
class ApiConfig {
public:
    ApiConfig() = delete;

    static std::optional<QString> configuredAddress();
    // Tells the listeners when the address changes.
    static void setConfiguredAddress(std::optional<QString> address);
    // Calls `listener` after every change, while `context` lives.
    static QMetaObject::Connection onChange(QObject* context, std::function<void()> listener);

    // The base of every back-end request, read again at every use: the
    // configured address, or, when none is configured (none, empty or
    // "__DEV_MODE__"), the development address. A release build has no
    // development address and gives "" instead, so nothing is sent anywhere.
    static QString baseUrl();
    static QString developmentUrl();
};

}  // namespace vpos
