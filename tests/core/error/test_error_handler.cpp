/*
 * Checks what a failure turns into for the cashier's screen and for the log. Tables of exceptions,
 * held as std::exception_ptr, go through handleError() for title, icon, colour and retry flag,
 * through userMessage() for the sentence shown and through errorText() for the technical text. One
 * test also rethrows its errors and takes them by their common base AppException, where both
 * routes must agree. The last test is separate from this: it drives a Debouncer with a clock
 * advanced by hand.
 */
#include "core/auth/auth_state.h"
#include "core/error/error_handler.h"
#include "core/platform/bluetooth.h"
#include "core/platform/preferences.h"
#include "core/json/json.h"
#include "core/error/exceptions.h"
#include "core/network/api_error.h"
#include "core/services/cart_service.h"
#include "core/services/payment/native_bridge.h"
#include "core/services/payment/zvt/zvt_socket.h"
#include "core/state/provider.h"
#include "core/utils/debounce.h"

#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace std::chrono_literals;

// Lets std::exception_ptr be a column of a test table, whose values Qt keeps by meta type. The
// macro has to stand outside any namespace and before the first use of the type in addColumn() or
// QFETCH.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {
ApiResponse status(int code)
{
    ApiResponse r;
    r.statusCode = code;
    return r;
}
// A client error for an answer that did arrive, with the status code deciding how it is mapped.
// The exception is copied into the pointer, so it can stay in a table after this function has
// returned.
std::exception_ptr bad(int code)
{
    return std::make_exception_ptr(ApiError(ApiErrorKind::BadResponse, "x", status(code)));
}
// A client error without an answer. The socket flag matters for the Unknown kind: with it the
// title is "Keine Internetverbindung", without it the message speaks of no connection to the
// server.
std::exception_ptr kind(ApiErrorKind k, bool socket = false)
{
    return std::make_exception_ptr(ApiError(k, "x", std::nullopt, socket));
}
}  // namespace

class ErrorHandlerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapping_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("retry");
        // A QColor made from an RGB number ignores the alpha byte, so these are opaque although
        // their top byte is zero.
        const QColor orange(0xFF9800), red(0xF44336), grey(0x9E9E9E);
        QTest::newRow("connect timeout") << kind(ApiErrorKind::ConnectionTimeout) << "Zeitüberschreitung" << "timer_off" << orange << true;
        QTest::newRow("receive timeout") << kind(ApiErrorKind::ReceiveTimeout) << "Zeitüberschreitung" << "timer_off" << orange << true;
        // The four 4xx rows are the ones that offer no retry; the other rows of the table do.
        QTest::newRow("400") << bad(400) << "Ungültige Anfrage" << "warning" << orange << false;
        QTest::newRow("401") << bad(401) << "Nicht autorisiert" << "lock" << red << false;
        QTest::newRow("403") << bad(403) << "Zugriff verweigert" << "block" << red << false;
        QTest::newRow("404") << bad(404) << "Server nicht kompatibel" << "search_off" << orange << false;
        QTest::newRow("502") << bad(502) << "Serverfehler" << "cloud_off" << red << true;
        // 504 has no entry of its own and gets the general title, unlike 502. It can still be
        // retried, and its code is put into the message, as messagesThatCarryDetail checks.
        QTest::newRow("504") << bad(504) << "Fehler" << "error_outline" << red << true;
        QTest::newRow("cancelled") << kind(ApiErrorKind::Cancelled) << "Abgebrochen" << "cancel" << grey << true;
        QTest::newRow("connection error") << kind(ApiErrorKind::ConnectionError) << "Verbindungsfehler" << "cloud_off" << orange << true;
        QTest::newRow("other, socket") << kind(ApiErrorKind::Unknown, true) << "Keine Internetverbindung" << "wifi_off" << orange << true;
        QTest::newRow("certificate") << kind(ApiErrorKind::BadCertificate) << "Verbindungsfehler" << "cloud_off" << orange << true;
        // A bare socket failure must look the same as a client error with the socket flag set, two
        // rows above.
        QTest::newRow("plain socket") << std::make_exception_ptr(SocketException("refused")) << "Keine Internetverbindung" << "wifi_off" << orange << true;
        QTest::newRow("service failure") << std::make_exception_ptr(ServiceException("Failed to load cart: 500")) << "Unerwarteter Fehler" << "error_outline" << red << true;
        // An empty pointer must not be rethrown, as that is undefined, so the mapping has to treat
        // it before looking at the type.
        QTest::newRow("nothing") << std::exception_ptr() << "Unerwarteter Fehler" << "error_outline" << red << true;
        // An int does not derive from std::exception, so a handler for that base would miss it and
        // only a catch-all can take it.
        QTest::newRow("not an exception") << std::make_exception_ptr(42) << "Unerwarteter Fehler" << "error_outline" << red << true;
    }
    void mapping()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        QFETCH(QColor, color);
        QFETCH(bool, retry);
        const ErrorInfo info = ErrorHandler::handleError(error);
        QCOMPARE(info.title, title);
        QCOMPARE(info.icon, icon);
        QCOMPARE(info.color, color);
        QCOMPARE(info.isRetryable, retry);
    }

    void messagesThatCarryDetail()
    {
        QCOMPARE(ErrorHandler::handleError(bad(504)).message, QStringLiteral("Ein Fehler ist aufgetreten (Code: 504)."));
        // The mapping keeps the technical text here, with "Exception: " in front. It is not meant
        // for a screen: userMessage() replaces it with a German sentence, as the next test shows
        // for the same error.
        QCOMPARE(ErrorHandler::handleError(std::make_exception_ptr(ServiceException("Failed to load cart: 500"))).message,
                 QStringLiteral("Exception: Failed to load cart: 500"));
        QCOMPARE(ErrorHandler::handleError(kind(ApiErrorKind::Unknown, true)).message,
                 QStringLiteral("Bitte überprüfen Sie Ihre Netzwerkverbindung."));
        QCOMPARE(ErrorHandler::handleError(kind(ApiErrorKind::Unknown)).message,
                 QStringLiteral("Keine Verbindung zum Server möglich."));
    }

    // What a screen shows of a failure is German: the mapping's message, or a
    // German sentence where the mapping keeps the technical text.
    void screensGetGermanTexts_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        // For this error the mapping's own message is already fit for a screen and is passed on.
        // The rows below are those where userMessage() has to supply a sentence.
        QTest::newRow("server error") << bad(503) << "Der Server hat einen Fehler. Bitte versuchen Sie es später erneut.";
        QTest::newRow("unreadable answer")
            << std::make_exception_ptr(json::FormatError(QStringLiteral("User"), QStringLiteral("role"), QStringLiteral("fehlt")))
            << "Die Antwort des Servers konnte nicht gelesen werden.";
        QTest::newRow("store refuses") << std::make_exception_ptr(platform::PreferencesError("write failed"))
                                       << "Die Einstellungen konnten nicht gespeichert werden.";
        QTest::newRow("service failure") << std::make_exception_ptr(ServiceException("Failed to load cart: 500"))
                                         << "Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut.";
        QTest::newRow("nothing") << std::exception_ptr() << "Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut.";
    }
    void screensGetGermanTexts()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(ErrorHandler::userMessage(error), text);
    }

    // Each kind of the till's own failures reaches the mapping through the
    // common base: the screen gets its German line, the log the technical form.
    void everyKindThroughTheBase_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        // The sentence for kinds that have none of their own. Their technical text, such as "kein
        // Plugin", then appears only in the log.
        const QString unexpected = QStringLiteral("Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut.");
        const QString tooLong = QStringLiteral("Die Anfrage hat zu lange gedauert. Bitte versuchen Sie es erneut.");
        // The logged form names the kind in words and adds the message "x"; the status 503 affects
        // the sentence shown but is not part of this text.
        QTest::newRow("client, server error")
            << bad(503) << "Der Server hat einen Fehler. Bitte versuchen Sie es später erneut."
            << "ApiError [bad response]: x";
        QTest::newRow("client, time-out") << kind(ApiErrorKind::ReceiveTimeout) << tooLong << "ApiError [receive timeout]: x";
        QTest::newRow("socket") << std::make_exception_ptr(SocketException("refused"))
                                << "Bitte überprüfen Sie Ihre Netzwerkverbindung und versuchen Sie es erneut."
                                << "SocketException: refused";
        // The general time-out and the client's time-out share one sentence on screen but stay
        // apart in the log by their prefix.
        QTest::newRow("time-out") << std::make_exception_ptr(TimeoutException("nach 30 s")) << tooLong
                                  << "TimeoutException: nach 30 s";
        QTest::newRow("service") << std::make_exception_ptr(ServiceException("Failed to load cart: 500")) << unexpected
                                 << "Exception: Failed to load cart: 500";
        QTest::newRow("format")
            << std::make_exception_ptr(json::FormatError(QStringLiteral("User"), QStringLiteral("role"), QStringLiteral("fehlt")))
            << "Die Antwort des Servers konnte nicht gelesen werden."
            << "FormatException: Ungültiges Datenformat in User, Feld \"role\": fehlt";
        QTest::newRow("preferences") << std::make_exception_ptr(platform::PreferencesError("write failed"))
                                     << "Die Einstellungen konnten nicht gespeichert werden." << "write failed";
        // This kind carries a German text written for the cashier, so the same text is shown and
        // logged. The terminal format and platform rows below work the same way.
        QTest::newRow("sign-in") << std::make_exception_ptr(AuthException(QStringLiteral("Ungültige Anmeldedaten")))
                                 << "Ungültige Anmeldedaten" << "Ungültige Anmeldedaten";
        // The two cart versions are kept for the log only; the screen gets the general sentence.
        QTest::newRow("cart conflict")
            << std::make_exception_ptr(CartConflictException(QStringLiteral("v1"), QStringLiteral("v2"), std::nullopt,
                                                             QStringLiteral("changed")))
            << unexpected << "CartConflictException(expected=v1, current=v2): changed";
        // Not the same as the plain socket row: a terminal failure must point to the terminal and
        // not to the network, and its logged text has no type name in front.
        QTest::newRow("terminal connection") << std::make_exception_ptr(zvt::ZvtSocketError(QStringLiteral("Connection refused")))
                                             << "Die Verbindung zum Terminal ist fehlgeschlagen." << "Connection refused";
        QTest::newRow("terminal state") << std::make_exception_ptr(zvt::ZvtStateError(QStringLiteral("ZvtSocket not connected")))
                                        << "Das Terminal ist nicht verbunden." << "Bad state: ZvtSocket not connected";
        QTest::newRow("terminal format") << std::make_exception_ptr(zvt::ZvtFormatError(QStringLiteral("Betrag ist zu groß für das Terminal")))
                                         << "Betrag ist zu groß für das Terminal" << "Betrag ist zu groß für das Terminal";
        QTest::newRow("platform") << std::make_exception_ptr(platform::PlatformUnavailableError(QStringLiteral("Bluetooth ist nicht verfügbar")))
                                  << "Bluetooth ist nicht verfügbar" << "Bluetooth ist nicht verfügbar";
        QTest::newRow("no bridge") << std::make_exception_ptr(MissingPluginError(QStringLiteral("kein Plugin")))
                                   << unexpected << "kein Plugin";
        // Code and message are joined for the log, "E1" and "abgelehnt" giving "E1: abgelehnt",
        // while neither reaches the screen.
        QTest::newRow("bridge") << std::make_exception_ptr(PlatformBridgeError(QStringLiteral("E1"), QStringLiteral("abgelehnt")))
                                << unexpected << "E1: abgelehnt";
        QTest::newRow("providers") << std::make_exception_ptr(state::ProviderError(QStringLiteral("no provider container")))
                                   << unexpected << "no provider container";
    }
    void everyKindThroughTheBase()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        try {
            // Rethrowing is the way to get from the pointer to the object. Rows of this table must
            // not be empty and must derive from AppException, or the catch-all below fails the
            // test. Catching by reference keeps the actual type, on which the texts depend.
            std::rethrow_exception(error);
        } catch (const AppException& e) {
            QCOMPARE(ErrorHandler::userMessage(e), shown);
            QCOMPARE(e.toText(), logged);
            // The overload for the base and the one for the pointer have to choose the same
            // mapping, so a caller may use whichever it has at hand.
            QCOMPARE(ErrorHandler::handleError(e).title, ErrorHandler::handleError(error).title);
        } catch (...) {
            QFAIL("not an AppException");
        }
        QCOMPARE(ErrorHandler::userMessage(error), shown);
        QCOMPARE(errorText(error), logged);
    }

    void debouncerRunsOnlyTheLastAction()
    {
        // Declared before the debouncer, so the clock exists when the delay is set up and is still
        // there when the debouncer is destroyed. The list is also declared first, as the actions
        // write to it by reference.
        test::TestPlatform platform;
        QStringList ran;
        Debouncer d(300ms);
        d.run([&] { ran << "a"; });
        platform.clock().advance(200ms);
        // Each run() drops the waiting action and starts the 300 ms again. "a" at 0 would be due
        // at 300 but is replaced at 200; "b" would be due at 500 but is replaced at 400; "c" is
        // due at 700. The clock stands at 699 for the empty check and at 700 when "c" runs.
        d.run([&] { ran << "b"; });
        platform.clock().advance(200ms);
        d.run([&] { ran << "c"; });
        platform.clock().advance(299ms);
        QVERIFY(ran.isEmpty());
        platform.clock().advance(1ms);
        QCOMPARE(ran, QStringList{"c"});
        // A further second shows that the action runs once and does not repeat.
        platform.clock().advance(1000ms);
        QCOMPARE(ran, QStringList{"c"});

        d.run([&] { ran << "d"; });
        // Disposing drops the action that is still waiting, so "d" never runs although its time
        // passes.
        d.dispose();
        platform.clock().advance(1000ms);
        QCOMPARE(ran, QStringList{"c"});
    }
};

VPOS_TEST_MAIN(ErrorHandlerTest)
#include "test_error_handler.moc"
