/*
 * Turns a failure into an ErrorInfo or into a single line of German text. Both ways first ask
 * mapped(), so API and socket failures read the same in either. They part for the remaining types:
 * handleError() keeps the technical text, while userMessage() chooses a sentence by type. The
 * exception_ptr overloads rethrow to get the type back and then hand over to the overload for it.
 */
#include "core/error/error_handler.h"

#include "core/auth/auth_state.h"
#include "core/error/exceptions.h"
#include "core/json/json.h"
#include "core/network/api_error.h"
#include "core/platform/bluetooth.h"
#include "core/platform/preferences.h"
#include "core/services/payment/zvt/zvt_socket.h"
#include "core/utils/image_data_url.h"

#include <optional>

namespace vpos {

namespace {

// Shared by the API timeouts and TimeoutException, so both read the same on screen.
QString tooLongForUser()
{
    return QStringLiteral("Die Anfrage hat zu lange gedauert. Bitte versuchen Sie es erneut.");
}

ErrorInfo fromApiError(const ApiError& e)
{
    using K = ApiErrorKind;
    // No default here, so a compiler can warn when a new kind has no case; the empty ErrorInfo at
    // the end is only for a value outside the listed kinds.
    switch (e.kind()) {
    case K::ConnectionTimeout:
    case K::SendTimeout:
    case K::ReceiveTimeout:
        return {QStringLiteral("Zeitüberschreitung"), tooLongForUser(), QStringLiteral("timer_off"), errorcolors::orange, true};
    case K::BadResponse:
        // The status code counts only for a bad response. 400, 401, 403 and 404 offer no retry,
        // while the listed 5xx codes and the default do. A 504 is not listed, so it reaches the
        // default and reads "Ein Fehler ist aufgetreten (Code: 504)."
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
    // The kind alone says too little here, so the cause decides: first an oversized answer, then a
    // socket error, and otherwise the general connection text. A bad certificate with neither
    // cause therefore reads as a connection error.
    case K::BadCertificate:
    case K::Unknown:
        // Asked before the socket cause, so that an oversized answer never gets a retry button. It
        // is the one API failure whose own message is shown.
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

// Puts the given text on screen unchanged and marks the failure as retryable, since nothing is
// known about its cause.
ErrorInfo unexpected(const QString& text)
{
    return {QStringLiteral("Unerwarteter Fehler"), text, QStringLiteral("error_outline"), errorcolors::red, true};
}

// The failures the mapping has a title and a message of its own for; none
// for the others, which it shows as unexpected with their own text.
std::optional<ErrorInfo> mapped(const AppException& error)
{
    // The argument is a base reference, so the dynamic type decides; types derived from ApiError
    // or SocketException are mapped along with them.
    if (const auto* api = dynamic_cast<const ApiError*>(&error))
        return fromApiError(*api);
    if (dynamic_cast<const SocketException*>(&error))
        return ErrorInfo{QStringLiteral("Keine Internetverbindung"),
                         QStringLiteral("Bitte überprüfen Sie Ihre Netzwerkverbindung und versuchen Sie es erneut."),
                         QStringLiteral("wifi_off"), errorcolors::orange, true};
    return std::nullopt;
}

QString unexpectedForUser()
{
    return QStringLiteral("Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut.");
}

// A German line for a failure that the mapping shows as unexpected.
QString unmappedForUser(const AppException& error)
{
    if (dynamic_cast<const AuthException*>(&error))
        return error.message();  // already the sign-in's German text
    if (dynamic_cast<const json::FormatError*>(&error))
        return QStringLiteral("Die Antwort des Servers konnte nicht gelesen werden.");
    if (dynamic_cast<const platform::PreferencesError*>(&error))
        return QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.");
    if (dynamic_cast<const TimeoutException*>(&error))
        return tooLongForUser();
    // The socket's own text may be the network layer's English sentence.
    if (dynamic_cast<const zvt::ZvtSocketError*>(&error))
        return QStringLiteral("Die Verbindung zum Terminal ist fehlgeschlagen.");
    if (dynamic_cast<const zvt::ZvtStateError*>(&error))
        return QStringLiteral("Das Terminal ist nicht verbunden.");
    // Written in German for the screen (and never holding a password).
    if (dynamic_cast<const zvt::ZvtFormatError*>(&error) || dynamic_cast<const platform::PlatformUnavailableError*>(&error) ||
        dynamic_cast<const ImageFileError*>(&error))
        return error.message();
    // A type not named above ends here and its own message stays hidden, as with a plain
    // ServiceException. A new failure whose message is meant for the screen needs its own check in
    // this function.
    return unexpectedForUser();
}

}  // namespace

ErrorInfo ErrorHandler::handleError(const AppException& error) noexcept
{
    // Building the texts can itself throw, and an exception leaving a noexcept function would end
    // the process.
    try {
        if (std::optional<ErrorInfo> info = mapped(error))
            return *std::move(info);
        // toText() and not message(): a plain ServiceException with the message "x" appears as
        // "Exception: x".
        return unexpected(error.toText());
    } catch (...) {
        return unexpected(QStringLiteral("Unbekannter Fehler"));
    }
}

ErrorInfo ErrorHandler::handleError(const std::exception& error) noexcept
{
    // The reference may still hold one of the till's own failures. The cast makes overload
    // resolution pick the AppException version, so the mapping is not lost and the call does not
    // come back here.
    if (const auto* own = dynamic_cast<const AppException*>(&error))
        return handleError(*own);
    try {
        return unexpected(errorText(error));
    } catch (...) {
        return unexpected(QStringLiteral("Unbekannter Fehler"));
    }
}

ErrorInfo ErrorHandler::handleError(const std::exception_ptr& error) noexcept
{
    // An exception_ptr gives access to its object only by rethrowing. A null pointer skips the
    // throw, and a failure that is no std::exception lands in the empty handler; both go on to the
    // second try.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return handleError(e);
    } catch (...) {
    }
    try {
        return unexpected(errorText(error));  // "null", or a failure that is no std::exception
    } catch (...) {
        return unexpected(QStringLiteral("Unbekannter Fehler"));
    }
}

QString ErrorHandler::userMessage(const AppException& error) noexcept
{
    // If building the text throws, the empty handler lets control fall through to the general
    // sentence.
    try {
        if (std::optional<ErrorInfo> info = mapped(error))
            return info->message;
        return unmappedForUser(error);
    } catch (...) {
    }
    return unexpectedForUser();
}

QString ErrorHandler::userMessage(const std::exception_ptr& error) noexcept
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppException& e) {
        // Only the till's own failures get a sentence of their own. A std::bad_alloc, for example,
        // gets the general one here, whereas handleError() would show its what() text. A null
        // pointer also ends at the general sentence.
        return userMessage(e);
    } catch (...) {
    }
    return unexpectedForUser();
}

}  // namespace vpos
