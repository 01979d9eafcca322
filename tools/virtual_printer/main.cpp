// vaskorine-virtual-printer: the demo's receipt printer. Listens on
// 127.0.0.1 like a network receipt printer and writes each job it receives
// (receipt, kitchen ticket, closing report, drawer pulse) as a text file and
// a PNG into the output folder.
//
//   vaskorine-virtual-printer [--port 9100] [--out FOLDER] [--columns 48]
#include "virtual_printer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Flushes after each line because stdout is block-buffered when it goes to a pipe or a log file;
// without the flush, a job's message could show up long after the job was written.
void say(const QString& line)
{
    std::printf("[VirtualPrinter] %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Returns the exit code as well as printing, so that main can leave with `return fail(...)`; 2
// stands for each start-up failure reported this way.
int fail(const QString& message)
{
    std::fprintf(stderr, "[VirtualPrinter] %s\n", message.toUtf8().constData());
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Pictures are drawn with fonts; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must come after the platform variable is set, as the constructor picks the platform plugin,
    // and before anything is drawn, as Qt's font classes need a running QGuiApplication.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vaskorine-virtual-printer"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Virtueller Bondrucker der Vaskorine-Demo"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port auf 127.0.0.1 (Standard 9100)"),
                                        QStringLiteral("port"), QStringLiteral("9100"));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("Ordner für die Belege (Standard: printer im aktuellen Ordner)"),
                                       QStringLiteral("folder"), QStringLiteral("printer"));
    const QCommandLineOption columnsOption(QStringLiteral("columns"),
                                           QStringLiteral("Zeichen je Zeile des Papiers (Standard 48)"),
                                           QStringLiteral("n"), QStringLiteral("48"));
    const QCommandLineOption offlineOption(
        QStringLiteral("offline"),
        QStringLiteral("Meldet sich offline (Deckel offen): die Kasse zählt keinen Auftrag als gedruckt"));
    parser.addOptions({portOption, outOption, columnsOption, offlineOption});
    // Ends the process itself on --help or an unknown option, so the code below sees only command
    // lines that parsed.
    parser.process(app);

    // toInt() yields 0 for text that is not a number, so the flag tells "abc" from a real value.
    // Port 0 is refused too: QTcpServer would take it as "any free port", and the till could not
    // know which.
    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    if (!portOk || port < 1 || port > 65535)
        return fail(QStringLiteral("Ungültiger Port: ") + parser.value(portOption));
    bool columnsOk = false;
    const int columns = parser.value(columnsOption).toInt(&columnsOk);
    if (!columnsOk || columns < 16 || columns > 96)
        return fail(QStringLiteral("Ungültige Zeichenzahl (16 bis 96): ") + parser.value(columnsOption));
    // Made absolute so that messages name the full folder whatever directory the program was
    // started in. mkpath() also succeeds when the folder already exists.
    const QString out = QDir(parser.value(outOption)).absolutePath();
    if (!QDir().mkpath(out))
        return fail(QStringLiteral("Ordner nicht anlegbar: ") + out);

    // Declared after app and so destroyed before it. Options not named here keep the defaults of
    // their struct.
    vpos::printout::VirtualPrinter printer(
        {.outputDir = out, .columns = columns, .offline = parser.isSet(offlineOption)});
    // Both signals are connected before listen(), so no job can finish unreported.
    QObject::connect(&printer, &vpos::printout::VirtualPrinter::jobWritten, &app,
                     [](int number, const QString& base, const QString& summary) {
                         // The two-string arg() fills %2 and %3 in one pass; chained calls would
                         // take a "%3" inside the summary for a placeholder.
                         say(QStringLiteral("Auftrag %1 (%2): %3.txt, .png").arg(number).arg(summary, base));
                     });
    QObject::connect(&printer, &vpos::printout::VirtualPrinter::jobFailed, &app, [](int number, const QString& reason) {
        say(QStringLiteral("❌ Auftrag %1 nicht gespeichert: %2").arg(number).arg(reason));
    });
    if (!printer.listen(quint16(port)))
        return fail(QStringLiteral("Port %1 auf 127.0.0.1 ist belegt").arg(port));
    say(QStringLiteral("Virtueller Bondrucker läuft auf 127.0.0.1:%1, Belege in %2").arg(port).arg(out));
    if (parser.isSet(offlineOption))
        say(QStringLiteral("Meldet sich offline: die Kasse zählt keinen Auftrag als gedruckt"));
    return app.exec();
}
