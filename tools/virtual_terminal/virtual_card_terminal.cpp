/*
 * Decides what the terminal answers to a registration, a payment and an abort, while the simulator
 * does the sending. Each handler gets the till's decoded command and returns a script of steps;
 * the script starts to run only after the handler has returned. A registration sets whether later
 * payments carry slips, and a payment in time-out mode leaves a mark that the next abort reads and
 * clears.
 */
#include "virtual_card_terminal.h"

namespace vpos {

using Script = ZvtTerminalSimulator::Script;
using zvt::ZvtFrame;

// Splits the amount into whole euros and two padded cent digits: 1205 gives 12 and 05, so "12,05",
// and 5 gives "0,05". Expects an amount that is not negative.
QString euroText(qint64 cents)
{
    return QStringLiteral("%1,%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// The simulator member has already installed its fixed default scripts by now. These calls replace
// the ones for 06 00 and 06 01 and add 06 B0, which would otherwise get a bare acknowledgement.
VirtualCardTerminal::VirtualCardTerminal(Mode mode, QObject* parent) : QObject(parent), m_mode(mode)
{
    using Responder = ZvtTerminalSimulator::Responder;
    m_terminal.onCommand(0x06, 0x00, Responder([this](const ZvtFrame& f) { return registration(f); }));
    m_terminal.onCommand(0x06, 0x01, Responder([this](const ZvtFrame& f) { return authorisation(f); }));
    m_terminal.onCommand(0x06, 0xB0, Responder([this](const ZvtFrame& f) { return abort(f); }));
}

QStringList VirtualCardTerminal::slipLines(const QString& copy, qint64 amountCents, int receiptNumber, bool approved)
{
    // Keeps the last four digits, as statusInformation() does, so slip and status name the same
    // receipt: 10042 becomes "0042", and the trace line "000042".
    const QString number = QString::number(receiptNumber % 10000).rightJustified(4, QLatin1Char('0'));
    return {QStringLiteral("VIRTUELLES TERMINAL"),
            copy,
            QStringLiteral("Kartenzahlung girocard"),
            QStringLiteral("Betrag EUR ") + euroText(amountCents),
            QStringLiteral("Beleg-Nr. ") + number,
            QStringLiteral("Trace-Nr. 00") + number,
            approved ? QStringLiteral("Zahlung erfolgt") : QStringLiteral("Zahlung abgelehnt")};
}

// The choice holds until the next registration. A command too short to have the config byte counts
// as the till not printing.
Script VirtualCardTerminal::registration(const ZvtFrame& command)
{
    // password (3 bytes), then the config byte: 02 = the till prints payment receipts
    m_tillPrints = command.data.size() > 3 && (quint8(command.data[3]) & 0x02);
    Q_EMIT said(m_tillPrints ? QStringLiteral("Kasse angemeldet (die Kasse druckt die Belege)")
                             : QStringLiteral("Kasse angemeldet (das Terminal druckt die Belege)"));
    return {ZvtTerminalSimulator::ack(), ZvtTerminalSimulator::completion()};
}

Script VirtualCardTerminal::authorisation(const ZvtFrame& command)
{
    qint64 cents = 0;
    // The amount is BCD, so its hex text is already the decimal number: the bytes 00 00 00 00 12
    // 50 read as "000000001250", which is 1250 cents. Without the bitmap the amount stays 0.
    if (const zvt::ZvtBitmap* amount = zvt::readBitmaps(command.data).find(0x04))
        cents = QString::fromLatin1(amount->value.toHex()).toLongLong();
    // Counted up in every mode, so declined and unanswered payments use up a number too.
    const int number = ++m_receiptNumber;
    Script script{ZvtTerminalSimulator::ack(), ZvtTerminalSimulator::intermediateStatus()};
    switch (m_mode) {
    case Mode::timeout:
        // The script ends without a result, which leaves the simulator free to run the answer to a
        // later abort().
        m_waiting = true;
        Q_EMIT said(QStringLiteral("Zahlung über %1 EUR wartet (keine Antwort an die Kasse)").arg(euroText(cents)));
        return script;
    case Mode::decline:
        script << ZvtTerminalSimulator::statusInformation(0x05, cents, number);
        break;
    case Mode::approve:
        script << ZvtTerminalSimulator::statusInformation(0x00, cents, number);
        break;
    case Mode::dropAfterApproval:
        // The approval goes out, then the line breaks before the completion.
        script << ZvtTerminalSimulator::statusInformation(0x00, cents, number) << ZvtTerminalSimulator::resetConnection();
        Q_EMIT said(QStringLiteral("Zahlung über %1 EUR genehmigt (Beleg %2), dann Verbindung getrennt")
                        .arg(euroText(cents), QString::number(number).rightJustified(4, QLatin1Char('0'))));
        return script;
    }
    // Only approve and decline get this far; the other two modes have returned above.
    const bool approved = m_mode == Mode::approve;
    // The slips go between the status information and the final frame. Each copy is seven lines
    // and an end frame, so a payment adds 16 frames, and the till has to acknowledge each before
    // the next is sent.
    if (m_tillPrints) {
        for (const QString& copy : {QStringLiteral("Händlerbeleg"), QStringLiteral("Kundenbeleg")}) {
            for (const QString& line : slipLines(copy, cents, number, approved)) {
                // code page 437 for the umlauts
                QByteArray text = line.toLatin1().replace("\xe4", "\x84");
                script << ZvtTerminalSimulator::printLine(text);
            }
            script << ZvtTerminalSimulator::printLine({}, 0xFF);
        }
    }
    if (approved) {
        script << ZvtTerminalSimulator::completion();
        Q_EMIT said(QStringLiteral("Zahlung über %1 EUR genehmigt (Beleg %2)")
                        .arg(euroText(cents), QString::number(number).rightJustified(4, QLatin1Char('0'))));
    } else {
        script << ZvtTerminalSimulator::abort(0x05);
        Q_EMIT said(QStringLiteral("Zahlung über %1 EUR abgelehnt").arg(euroText(cents)));
    }
    return script;
}

Script VirtualCardTerminal::abort(const ZvtFrame&)
{
    // With no payment waiting there is nothing to break off, so the till gets the acknowledgement
    // alone. Clearing the mark below makes a second abort end here as well.
    if (!m_waiting)
        return {ZvtTerminalSimulator::ack()};
    m_waiting = false;
    Q_EMIT said(QStringLiteral("Zahlung auf Wunsch der Kasse abgebrochen"));
    return {ZvtTerminalSimulator::ack(), ZvtTerminalSimulator::abort(0x6C)};
}

}  // namespace vpos
