// vaskorine-demo-backend: the demo restaurant's back end on 127.0.0.1.
//
//   vaskorine-demo-backend [--port 8787] [--token-file PATH] [--printer HOST[:PORT]] [--zvt HOST[:PORT]]
//
// The access token (128 lower-case hex characters) is the installation's:
// from --token-file, else $VASKORINE_ACCESS_TOKEN, else the file
// "access-token" in $VASKORINE_INSTALL_CONFIG_DIR. It is never printed.
#include "demo_backend.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Hands back the exit code, so that main can report and leave in one `return fail(...)`.
int fail(const QString& message)
{
    std::fprintf(stderr, "[DemoBackend] %s\n", message.toLocal8Bit().constData());
    return 2;
}

bool wellFormed(const QByteArray& token)
{
    // The length is checked in bytes and must match exactly, so a line end left on the token would
    // fail here; both callers' paths trim it first. Upper-case hex digits are refused.
    if (token.size() != 128)
        return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// HOST or HOST:PORT; false when the port is not a TCP port.
bool splitEndpoint(const QString& text, QString* host, int* port)
{
    // "printer:9100" gives "printer" and 9100. Without a colon `*port` is not written, so the
    // caller's default stays. The outputs may already be changed when the result is false.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    *host = colon < 0 ? text : text.left(colon);
    if (colon >= 0) {
        bool ok = false;
        *port = text.mid(colon + 1).toInt(&ok);
        if (!ok || *port < 1 || *port > 65535)
            return false;
    }
    // ":9100" has a valid port but no host and is refused here.
    return !host->isEmpty();
}

}  // namespace

int main(int argc, char* argv[])
{
    // Images are drawn with fonts; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so the variable has to be set before it. A
    // platform chosen by the user is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vaskorine-demo-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo-Backend der Vaskorine-Kasse"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port auf 127.0.0.1 (Standard 8787)"),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption tokenOption(QStringLiteral("token-file"), QStringLiteral("Datei mit dem Zugangstoken"),
                                         QStringLiteral("path"));
    const QCommandLineOption printerOption(QStringLiteral("printer"),
                                           QStringLiteral("Bondrucker der Standorte (Standard 127.0.0.1:9100)"),
                                           QStringLiteral("host[:port]"));
    const QCommandLineOption zvtOption(QStringLiteral("zvt"), QStringLiteral("ZVT-Kartenterminal (sonst keines)"),
                                       QStringLiteral("host[:port]"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Anfragen nicht protokollieren"));
    parser.addOptions({portOption, tokenOption, printerOption, zvtOption, quietOption});
    // Ends the program itself for --help and for unknown options, so the code below sees only
    // options that parsed.
    parser.process(app);

    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    // The range also protects the cast to `quint16` at `listen`, where 70000 would wrap to 4464.
    // Port 0 is refused, so the system cannot be asked for a free port.
    if (!portOk || port < 1 || port > 65535)
        return fail(QStringLiteral("Ungültiger Port: ") + parser.value(portOption));

    QByteArray token;
    QString tokenSource;
    // The first source that is set wins and there is no falling back: an unreadable --token-file
    // ends the program even if the environment holds a token. `tokenSource` is a path or the
    // variable's name and is what the error messages show.
    if (parser.isSet(tokenOption)) {
        tokenSource = parser.value(tokenOption);
    } else if (!qEnvironmentVariableIsEmpty("VASKORINE_ACCESS_TOKEN")) {
        tokenSource = QStringLiteral("VASKORINE_ACCESS_TOKEN");
        token = qgetenv("VASKORINE_ACCESS_TOKEN").trimmed();
    } else if (!qEnvironmentVariableIsEmpty("VASKORINE_INSTALL_CONFIG_DIR")) {
        tokenSource = QDir(qEnvironmentVariable("VASKORINE_INSTALL_CONFIG_DIR")).filePath(QStringLiteral("access-token"));
    } else {
        return fail(QStringLiteral("Kein Zugangstoken: --token-file, VASKORINE_ACCESS_TOKEN oder "
                                   "VASKORINE_INSTALL_CONFIG_DIR angeben"));
    }
    // For the two file sources the token is still empty here and `tokenSource` is the path to
    // read.
    if (token.isEmpty()) {
        QFile file(tokenSource);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Zugangstoken nicht lesbar: ") + tokenSource);
        // Only the first line is read; trimming removes its line end, which would break the exact
        // length.
        token = file.readLine().trimmed();
    }
    if (!wellFormed(token))
        return fail(QStringLiteral("Zugangstoken hat nicht die Form von 128 Hex-Zeichen (") + tokenSource + QLatin1Char(')'));

    vpos::demo::DemoOptions options;
    options.keepRequestLog = false;
    options.logRequests = !parser.isSet(quietOption);
    options.seedInvoiceHistory = true;
    // `isSet` comes first because an absent option would give an empty host and be refused. A host
    // without a port keeps the port already in `options`.
    if (parser.isSet(printerOption) &&
        !splitEndpoint(parser.value(printerOption), &options.printerHost, &options.printerPort))
        return fail(QStringLiteral("Ungültiger Drucker: ") + parser.value(printerOption));
    if (parser.isSet(zvtOption) && !splitEndpoint(parser.value(zvtOption), &options.zvtHost, &options.zvtPort))
        return fail(QStringLiteral("Ungültiges Terminal: ") + parser.value(zvtOption));

    vpos::demo::DemoBackend backend(token, options);
    // The backend is created after `app` and so destroyed before it. Listening comes before the
    // message below, so a script that reads the message can connect.
    if (!backend.listen(quint16(port)))
        return fail(QStringLiteral("Port %1 auf 127.0.0.1 ist belegt").arg(port));
    std::printf("[DemoBackend] Demo-Backend läuft auf %s\n", backend.baseUrl().toUtf8().constData());
    // Output to a pipe is buffered in blocks; without the flush a waiting script might not see the
    // line while the server runs.
    std::fflush(stdout);
    return app.exec();
}
