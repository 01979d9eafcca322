#pragma once
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vpos {

struct ServerValidationResult {
    bool isValid = false;
    QString url;      // the normalised address; read it only from a valid result
    QString message;  // German, for the user
};

// The stored server address ("server_url" in the preferences store) and the
// check that a back end answers at an address.
class ServerConfigService {
public:
    ServerConfigService() = delete;

    static std::optional<QString> getServerUrl();
    static bool isConfigured();
    static void setServerUrl(const QString& url);
    static void clearServerUrl();
    // Never throws: failures become the result's message.
    static QCoro::Task<ServerValidationResult> validateServerUrl(QString url);
    // Forgets everything stored but the server address, the local printer, the
    // lock setting and the ePOS printers' certificates, stores the normalised
    // address and returns it.
    static QString resetForServerChange(const QString& url);

    static QString normalizeUrl(const QString& url);
};

}  // namespace vpos
