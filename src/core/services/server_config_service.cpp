/*
 * Keeps the back end's address in the preferences store and tests whether a server answers at a
 * given address. Storing and testing both pass the address through normalizeUrl(), so the two work
 * on the same form. validateServerUrl() sends one or two GETs and stores nothing; the address is
 * kept only by a call to setServerUrl() or resetForServerChange(), and the latter also clears the
 * settings tied to the old server.
 */
#include "core/services/server_config_service.h"

#include "core/network/api_client.h"
#include "core/network/http_transport.h"
#include "core/platform/platform.h"
#include "core/services/printing/epos_certificate_pins.h"
#include "core/utils/log.h"

#include <QSet>

namespace vpos {

namespace {
const QString kServerUrlKey = QStringLiteral("server_url");
// Text for the user and marker in one: probe() puts it into errorText, and failureText() compares
// with it to tell a rejected address from a network failure.
const QString kInvalidAddress = QStringLiteral("Ungültige Adresse");
// Applies to connecting and to receiving separately, so one probe can last longer than ten
// seconds, and a validation with two probes longer still.
constexpr std::chrono::milliseconds kCheckTimeout{10000};

// One GET for the address check: no token, no default headers.
QCoro::Task<HttpResult> probe(QString address)
{
    HttpRequest request;
    request.url = backendUrl(address, QString());
    request.connectTimeout = kCheckTimeout;
    request.receiveTimeout = kCheckTimeout;
    // An unusable address becomes an ordinary failed result without any request, so
    // validateServerUrl() handles it like an unreachable server.
    if (!request.url.isValid()) {
        HttpResult invalid;
        invalid.outcome = HttpResult::Outcome::Other;
        invalid.errorText = kInvalidAddress;
        co_return invalid;
    }
    co_return co_await sendHttp(std::move(request));
}

QString failureText(const HttpResult& r)
{
    using O = HttpResult::Outcome;
    switch (r.outcome) {
    case O::Answered: return QStringLiteral("Status ") + QString::number(r.status);
    case O::ConnectTimeout: return QStringLiteral("Zeitüberschreitung beim Verbindungsaufbau");
    case O::ReceiveTimeout:
    case O::TotalTimeout: return QStringLiteral("Zeitüberschreitung beim Empfang");
    default:
        if (r.errorText == kInvalidAddress)
            return kInvalidAddress;
        // The network layer's own sentence is English: it goes to the log, the page says it in German.
        if (!r.errorText.isEmpty())
            log("ServerConfigService", QStringLiteral("❌ Check failed: ") + r.errorText);
        return QStringLiteral("Der Server ist unter dieser Adresse nicht erreichbar.");
    }
}
}  // namespace

QString ServerConfigService::normalizeUrl(const QString& url)
{
    QString out = url.trimmed();
    // The scheme is compared without regard to case: "HTTPS://kasse" keeps
    // its scheme instead of getting a second one in front.
    const QString lower = out.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        out.prepend(QStringLiteral("https://"));
    if (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

std::optional<QString> ServerConfigService::getServerUrl()
{
    return platform::preferences().getString(kServerUrlKey);
}

bool ServerConfigService::isConfigured()
{
    const auto url = getServerUrl();
    // An empty stored address counts as not configured, just like a missing one.
    return url && !url->isEmpty();
}

void ServerConfigService::setServerUrl(const QString& url)
{
    platform::preferences().setString(kServerUrlKey, normalizeUrl(url));
}

void ServerConfigService::clearServerUrl()
{
    platform::preferences().remove(kServerUrlKey);
}

QCoro::Task<ServerValidationResult> ServerConfigService::validateServerUrl(QString url)
{
    const QString normalized = normalizeUrl(url);
    const QString ok = QStringLiteral("Server erfolgreich verbunden");

    const HttpResult health = co_await probe(normalized + QStringLiteral("/api/health"));
    // Any 2xx from the health path settles the check: 200 accepts the server, 204 for example
    // refuses it without a second probe. Everything else, such as a 404 or a timeout, moves on to
    // "/api".
    const bool healthAnswered2xx = health.outcome == HttpResult::Outcome::Answered && health.status >= 200 && health.status < 300;
    if (healthAnswered2xx) {
        if (health.status == 200)
            co_return ServerValidationResult{true, normalized, ok};
        co_return ServerValidationResult{false, normalized, QStringLiteral("Server nicht erreichbar")};
    }

    const HttpResult api = co_await probe(normalized + QStringLiteral("/api"));
    if (api.outcome == HttpResult::Outcome::Answered) {
        // A 404 is accepted here because it still shows that an HTTP server answers at the
        // address, even if it serves nothing under "/api" itself.
        if (api.status == 200 || api.status == 404)
            co_return ServerValidationResult{true, normalized, ok};
        if (api.status >= 200 && api.status < 300)
            co_return ServerValidationResult{false, normalized, QStringLiteral("Server nicht erreichbar")};
    }
    // Reports the second probe only; the outcome of the health probe is dropped. A 500 from "/api"
    // ends up as "Verbindungsfehler: Status 500".
    co_return ServerValidationResult{false, normalized, QStringLiteral("Verbindungsfehler: ") + failureText(api)};
}

QString ServerConfigService::resetForServerChange(const QString& url)
{
    const QString normalized = normalizeUrl(url);
    // The local printer, the lock setting and the certificates of the ePOS
    // printers belong to the device, not to the server.
    static const QSet<QString> kept{kServerUrlKey,
                                    QStringLiteral("printer_ip"),
                                    QStringLiteral("printer_port"),
                                    QStringLiteral("printer_model"),
                                    QStringLiteral("device_lock_after_checkout"),
                                    QString::fromLatin1(printing::EposCertificatePins::kPreferenceKey)};
    auto& prefs = platform::preferences();
    // Works from a list of what to keep, so a newly added preference is erased on a server change
    // unless its key is entered above; the memory of printed QR orders goes this way. The server
    // address is on the list so that the old one stays in place until the new one overwrites it
    // below.
    for (const QString& key : prefs.keys()) {
        if (!kept.contains(key))
            prefs.remove(key);
    }
    prefs.setString(kServerUrlKey, normalized);
    return normalized;
}

}  // namespace vpos
