// vaskorine-virtual-terminal: the demo's card terminal. Listens on 127.0.0.1
// like a ZVT card terminal and approves every payment the till sends, or
// declines them (--decline), or never answers them (--timeout), or approves
// them and drops the connection before the completion (--drop-after-approval).
//
//   vaskorine-virtual-terminal [--port 22000] [--decline | --timeout | --drop-after-approval]
#include "virtual_card_terminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Flushes after each line because stdout is usually fully buffered when it goes to a pipe or a
// file, and the messages would then show up late. The signature matches the signal said(), so main
// can connect it directly.
void say(const QString& line)
{
    std::printf("[VirtualTerminal] %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Returns the exit code 2 after printing to stderr, so main can report an error and leave in one
// return statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "[VirtualTerminal] %s\n", message.toUtf8().constData());
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vaskorine-virtual-terminal"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Virtuelles ZVT-Kartenterminal der Vaskorine-Demo"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP-Port auf 127.0.0.1 (22000)"),
                                        QStringLiteral("port"), QStringLiteral("22000"));
    const QCommandLineOption declineOption(QStringLiteral("decline"), QStringLiteral("jede Zahlung ablehnen"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Zahlungen nie beantworten (die Kasse gibt nach 90 s auf)"));
    const QCommandLineOption dropOption(QStringLiteral("drop-after-approval"),
                                        QStringLiteral("Zahlungen genehmigen, dann die Verbindung vor dem Abschluss trennen"));
    parser.addOptions({portOption, declineOption, timeoutOption, dropOption});
    // Ends the program itself on --help or an unknown option, so the code below only runs with
    // options declared above. It has to come before the first value() or isSet().
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // The range is checked before the cast to quint16 further down: 65536 would wrap to 0, and
    // listen() takes 0 as the wish for a free port. Text that is no number leaves ok false.
    if (!ok || port == 0 || port > 65535)
        return fail(QStringLiteral("Ungültiger Port: ") + parser.value(portOption));
    // Each option that is set counts as 1, so --decline with --timeout gives 2 and is refused. The
    // chain below can then test them one after the other without one hiding another.
    if (int(parser.isSet(declineOption)) + int(parser.isSet(timeoutOption)) + int(parser.isSet(dropOption)) > 1)
        return fail(QStringLiteral("--decline, --timeout und --drop-after-approval schließen einander aus"));
    const auto mode = parser.isSet(declineOption)   ? vpos::VirtualCardTerminal::Mode::decline
                      : parser.isSet(timeoutOption) ? vpos::VirtualCardTerminal::Mode::timeout
                      : parser.isSet(dropOption)    ? vpos::VirtualCardTerminal::Mode::dropAfterApproval
                                                    : vpos::VirtualCardTerminal::Mode::approve;

    vpos::VirtualCardTerminal terminal(mode);
    // Connected before listen(), so that no message about a till that connects early is lost.
    QObject::connect(&terminal, &vpos::VirtualCardTerminal::said, &terminal, say);
    if (!terminal.listen(quint16(port)))
        return fail(QStringLiteral("Port %1 ist belegt").arg(port));
    using Mode = vpos::VirtualCardTerminal::Mode;
    const QString behaviour = mode == Mode::decline   ? QStringLiteral("lehnt jede Zahlung ab")
                              : mode == Mode::timeout ? QStringLiteral("beantwortet keine Zahlung")
                              : mode == Mode::dropAfterApproval
                                  ? QStringLiteral("genehmigt jede Zahlung und trennt dann die Verbindung")
                                  : QStringLiteral("genehmigt jede Zahlung");
    say(QStringLiteral("Virtuelles Kartenterminal läuft auf 127.0.0.1:%1 (%2)").arg(terminal.port()).arg(behaviour));
    // Connections, acknowledgement timers and scripts are all served by this event loop.
    return app.exec();
}
