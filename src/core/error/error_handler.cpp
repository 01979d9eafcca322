#include "core/error/error_handler.h"

#include "core/auth/auth_state.h"
#include "core/error/exceptions.h"
#include "core/json/json.h"
#include "core/network/api_error.h"
#include "core/platform/preferences.h"

namespace vpos {

namespace {

ErrorInfo fromApiError(const ApiError& e)
{
    using K = ApiErrorKind;
    switch (e.kind()) {
    case K::ConnectionTimeout:
    case K::SendTimeout:
    case K::ReceiveTimeout:
        return {QStringLiteral("Zeitüberschreitung"),
                QStringLiteral("Die Anfrage hat zu lange gedauert. Bitte versuchen Sie es erneut."),
                QStringLiteral("timer_off"), errorcolors::orange, true};
    case K::BadResponse:
        switch (e.statusCode()) {
        case 400:
            return {QStringLiteral("Ungültige Anfrage"), QStringLiteral("Die gesendeten Daten sind ungültig."),
                    QStringLiteral("warning"), errorcolors::orange, false};
        case 401:
            return {QStringLiteral("Nicht autorisiert"), QStringLiteral("Bitte melden Sie sich erneut an."),
                    QStringLiteral("lock"), errorcolors::red, false};
        case 403:
            return {QStringLiteral("Zugriff verweigert"), QStringLiteral("Sie haben keine Berechtigung für diese Aktion."),
                    QStringLiteral("block"), errorcolors::red, false};
        case 404:
            return {QStringLiteral("Server nicht kompatibel"),
                    QStringLiteral("Die Anfrage wurde nicht gefunden. Bitte prüfen Sie die Serveradresse oder ob der "
                                   "Server diese Funktion unterstützt."),
                    QStringLiteral("search_off"), errorcolors::orange, false};
        case 500:
        case 502:
        case 503:
            return {QStringLiteral("Serverfehler"),
                    QStringLiteral("Der Server hat einen Fehler. Bitte versuchen Sie es später erneut."),
                    QStringLiteral("cloud_off"), errorcolors::red, true};
        default:
            return {QStringLiteral("Fehler"),
                    QStringLiteral("Ein Fehler ist aufgetreten (Code: ") + QString::number(e.statusCode()) +
                        QStringLiteral(")."),
                    QStringLiteral("error_outline"), errorcolors::red, true};
        }
    case K::Cancelled:
        return {QStringLiteral("Abgebrochen"), QStringLiteral("Die Anfrage wurde abgebrochen."), QStringLiteral("cancel"),
                errorcolors::grey, true};
    case K::ConnectionError:
        return {QStringLiteral("Verbindungsfehler"),
                QStringLiteral("Keine Verbindung zum Server möglich. Bitte überprüfen Sie Ihre Internetverbindung."),
                QStringLiteral("cloud_off"), errorcolors::orange, true};
    case K::BadCertificate:
    case K::Unknown:
        if (e.isAnswerTooLarge())
            return {QStringLiteral("Antwort zu groß"), e.message(), QStringLiteral("error_outline"), errorcolors::red, false};
        if (e.causedBySocketError())
            return {QStringLiteral("Keine Internetverbindung"), QStringLiteral("Bitte überprüfen Sie Ihre Netzwerkverbindung."),
                    QStringLiteral("wifi_off"), errorcolors::orange, true};
        return {QStringLiteral("Verbindungsfehler"), QStringLiteral("Keine Verbindung zum Server möglich."),
                QStringLiteral("cloud_off"), errorcolors::orange, true};
    }
    return {};
}

ErrorInfo unexpected(const QString& text)
{
    return {QStringLiteral("Unerwarteter Fehler"), text, QStringLiteral("error_outline"), errorcolors::red, true};
}

}  // namespace

ErrorInfo ErrorHandler::handleError(const std::exception& error) noexcept
{
    try {
        if (const auto* api = dynamic_cast<const ApiError*>(&error))
            return fromApiError(*api);
        if (dynamic_cast<const SocketException*>(&error))
            return {QStringLiteral("Keine Internetverbindung"),
                    QStringLiteral("Bitte überprüfen Sie Ihre Netzwerkverbindung und versuchen Sie es erneut."),
                    QStringLiteral("wifi_off"), errorcolors::orange, true};
        return unexpected(errorText(error));
    } catch (...) {
        return unexpected(QStringLiteral("Unbekannter Fehler"));
    }
}

ErrorInfo ErrorHandler::handleError(const std::exception_ptr& error) noexcept
{
    if (!error)
        return unexpected(QStringLiteral("null"));
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return handleError(e);
    } catch (...) {
        return unexpected(QStringLiteral("Unbekannter Fehler"));
    }
}

QString ErrorHandler::userMessage(const std::exception_ptr& error) noexcept
{
    try {
        const ErrorInfo info = handleError(error);
        if (info.title != QLatin1String("Unerwarteter Fehler"))
            return info.message;
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const AuthException& e) {
            return e.message();
        } catch (const json::FormatError&) {
            return QStringLiteral("Die Antwort des Servers konnte nicht gelesen werden.");
        } catch (const platform::PreferencesError&) {
            return QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.");
        } catch (const TimeoutException&) {
            return QStringLiteral("Die Anfrage hat zu lange gedauert. Bitte versuchen Sie es erneut.");
        } catch (...) {
        }
    } catch (...) {
    }
    return QStringLiteral("Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut.");
}

}  // namespace vpos
