/*
 * Plays scripted answers to a till over one TCP connection. Incoming bytes become frames; an
 * acknowledgement lets a waiting script go on, while a command has its script looked up and
 * appended to a single queue of steps. runSteps() works through that queue until it has to wait,
 * and then returns to the event loop; the next acknowledgement or the timer calls it again. The
 * state tells what the one timer is running for, and dropClient() resets queue, state, timer and
 * reader together, so nothing of an old connection reaches the next one.
 */
#include "zvt_terminal_simulator.h"

#include <QTcpSocket>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#endif

namespace vpos {

using zvt::ZvtFrame;

ZvtTerminalSimulator::Step ZvtTerminalSimulator::frame(quint8 cls, quint8 instr, const QByteArray& data)
{
    const ZvtFrame f{cls, instr, data};
    return Step{Step::Send, f.encode(), f.needsAck(), 0};
}

ZvtTerminalSimulator::Step ZvtTerminalSimulator::ack() { return frame(0x80, 0x00); }
ZvtTerminalSimulator::Step ZvtTerminalSimulator::nack(quint8 reason) { return frame(0x84, reason); }
ZvtTerminalSimulator::Step ZvtTerminalSimulator::intermediateStatus(quint8 status)
{
    return frame(0x04, 0xFF, QByteArray(1, char(status)));
}

ZvtTerminalSimulator::Step ZvtTerminalSimulator::statusInformation(quint8 resultCode, qint64 amountCents, int receiptNumber)
{
    // BCD: the number's decimal digits read as hexadecimal ones
    const QByteArray number = QByteArray::number(receiptNumber % 10000).rightJustified(6, '0');
    QByteArray data;
    data.append(char(0x27));
    data.append(char(resultCode));
    data.append(char(0x04));
    data.append(zvt::zvtAmountBcd(amountCents));
    data.append(QByteArray::fromHex("490978"));
    data.append(char(0x0B));
    data.append(QByteArray::fromHex(number));
    data.append(char(0x87));
    data.append(QByteArray::fromHex(number.right(4)));
    // F0 F8 holds the length 08 of the card name that follows, so a name of another length needs
    // other bytes here.
    data.append(QByteArray::fromHex("8BF0F8"));
    data.append("girocard");
    return frame(0x04, 0x0F, data);
}

ZvtTerminalSimulator::Step ZvtTerminalSimulator::printLine(const QByteArray& text, quint8 attribute)
{
    return frame(0x06, 0xD1, QByteArray(1, char(attribute)) + text);
}

namespace {
// A BER-TLV object with a one-byte tag.
QByteArray tlv(quint8 tag, const QByteArray& value)
{
    QByteArray out(1, char(tag));
    // Lengths below 128 fit in one byte; longer ones get a lead byte that tells how many length
    // bytes follow. A value of 200 bytes is written as 81 C8, one of 300 bytes as 82 01 2C.
    if (value.size() < 0x80) {
        out.append(char(value.size()));
    } else if (value.size() < 0x100) {
        out.append(char(0x81));
        out.append(char(value.size()));
    } else {
        out.append(char(0x82));
        out.append(char(value.size() >> 8));
        out.append(char(value.size() & 0xFF));
    }
    return out + value;
}
}  // namespace

ZvtTerminalSimulator::Step ZvtTerminalSimulator::textBlock(const QList<QByteArray>& lines)
{
    QByteArray texts;
    for (const QByteArray& line : lines)
        texts += tlv(0x07, line);
    // Appended as finished bytes because this tag is two bytes long and tlv() writes one-byte
    // tags.
    texts += QByteArray::fromHex("1F070102");  // receipt type: customer
    return frame(0x06, 0xD3, tlv(0x06, tlv(0x25, texts)));
}

ZvtTerminalSimulator::Step ZvtTerminalSimulator::completion(const QByteArray& data) { return frame(0x06, 0x0F, data); }
ZvtTerminalSimulator::Step ZvtTerminalSimulator::abort(quint8 resultCode)
{
    return frame(0x06, 0x1E, QByteArray(1, char(resultCode)));
}
ZvtTerminalSimulator::Step ZvtTerminalSimulator::raw(const QByteArray& bytes, bool expectAck)
{
    return Step{Step::Send, bytes, expectAck, 0};
}
ZvtTerminalSimulator::Step ZvtTerminalSimulator::pause(int ms) { return Step{Step::Pause, {}, false, ms}; }
ZvtTerminalSimulator::Step ZvtTerminalSimulator::closeConnection() { return Step{Step::Close, {}, false, 0}; }
ZvtTerminalSimulator::Step ZvtTerminalSimulator::resetConnection() { return Step{Step::Reset, {}, false, 0}; }

ZvtTerminalSimulator::Script ZvtTerminalSimulator::approvedSale()
{
    // Uses the default amount and receipt number of statusInformation(), whatever the till asked
    // for. A responder is needed to answer with the till's own amount.
    return {ack(), intermediateStatus(), statusInformation(0x00), completion()};
}

ZvtTerminalSimulator::Script ZvtTerminalSimulator::declinedSale(quint8 resultCode, bool endWithAbort)
{
    return {ack(), intermediateStatus(), statusInformation(resultCode), endWithAbort ? abort(resultCode) : completion()};
}

ZvtTerminalSimulator::ZvtTerminalSimulator(QObject* parent) : QObject(parent)
{
    // Single shot, because each wait for an acknowledgement and each pause starts the timer anew.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ZvtTerminalSimulator::onTimer);
    connect(&m_server, &QTcpServer::newConnection, this, &ZvtTerminalSimulator::onNewConnection);
    onRegistration({ack(), completion()});
    onAuthorisation(approvedSale());
}

// Detaches and aborts the client while the members are still alive, so the closing socket cannot
// signal into a half-destroyed object.
ZvtTerminalSimulator::~ZvtTerminalSimulator() { dropClient(); }

bool ZvtTerminalSimulator::listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

void ZvtTerminalSimulator::onCommand(quint8 cls, quint8 instr, Script script)
{
    // Wraps the fixed script in a responder that ignores the command, so scriptFor() has one kind
    // of entry to deal with.
    onCommand(cls, instr, [script = std::move(script)](const ZvtFrame&) { return script; });
}

void ZvtTerminalSimulator::onCommand(quint8 cls, quint8 instr, Responder responder)
{
    // Class and instruction share one key, 06 01 becoming 0x0601. Inserting again under the same
    // key replaces the earlier responder, which is how the defaults are overridden.
    m_scripts.insert(quint16((cls << 8) | instr), std::move(responder));
}

ZvtTerminalSimulator::Script ZvtTerminalSimulator::scriptFor(const ZvtFrame& command) const
{
    const quint16 key = quint16((command.cls << 8) | command.instr);
    return m_scripts.contains(key) ? m_scripts.value(key)(command) : Script{ack()};
}

QList<ZvtFrame> ZvtTerminalSimulator::commands() const
{
    QList<ZvtFrame> out;
    for (const ZvtFrame& f : m_received) {
        if (!f.isAck())
            out.append(f);
    }
    return out;
}

bool ZvtTerminalSimulator::isClientConnected() const
{
    // The pointer alone is not enough: after a Close step the socket stays in m_client until it
    // reports that it is disconnected.
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

void ZvtTerminalSimulator::dropClient()
{
    m_timer.stop();
    m_steps.clear();
    m_state = State::Idle;
    // Forgets a half-received frame, which would otherwise be joined to the first bytes of the
    // next client.
    m_reader.clear();
    if (m_client) {
        // The member is emptied and the signals are cut before abort(), which can emit
        // disconnected and lead back into this function. deleteLater() is needed because the call
        // may come from one of this socket's own signals.
        QTcpSocket* client = m_client;
        m_client = nullptr;
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
}

void ZvtTerminalSimulator::onNewConnection()
{
    // Takes all waiting connections; if several are pending, each replaces the one before and the
    // last stays.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        dropClient();
        m_client = socket;
        ++m_connections;
        connect(socket, &QTcpSocket::readyRead, this, &ZvtTerminalSimulator::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_client == socket)
                dropClient();
        });
    }
}

void ZvtTerminalSimulator::onReadyRead()
{
    if (!m_client)
        return;
    // TCP keeps no frame borders, so one read may bring part of a frame or several, such as an
    // acknowledgement together with the next command.
    const QList<ZvtFrame> frames = m_reader.feed(m_client->readAll());
    for (const ZvtFrame& f : frames) {
        m_received.append(f);
        if (f.isAck()) {
            ++m_acks;
            // An acknowledgement that nobody waits for is recorded and counted but moves no script
            // on.
            if (m_state == State::WaitingAck) {
                m_timer.stop();
                runSteps();
            }
            continue;
        }
        // Emitted before the script is looked up, so a directly connected slot can still set the
        // answer to this very command with onCommand().
        Q_EMIT commandReceived(f);
        m_steps.append(scriptFor(f));
        // The End marker makes even an empty script count as finished, and keeps queued scripts
        // apart.
        m_steps.append(Step{Step::End, {}, false, 0});
        // In any other state the steps just appended are reached later, when the current run goes
        // on; starting here would skip its wait.
        if (m_state == State::Idle)
            runSteps();
    }
}

void ZvtTerminalSimulator::onTimer()
{
    // A missing acknowledgement is noted by the frame's first two bytes, such as "04 0f", and the
    // script goes on regardless. After a pause there is nothing to note.
    if (m_state == State::WaitingAck)
        m_missingAcks.append(QString::fromLatin1(m_awaitingAckFor.left(2).toHex(' ')));
    runSteps();
}

// For an approved sale, 80 00 00 goes out and 04 FF follows at once; the function then returns and
// waits. Each acknowledgement or time-out sends the next frame, 04 0F and then 06 0F, and the one
// after that reaches End. The client is tested in every round because it can be dropped while
// steps are still queued.
void ZvtTerminalSimulator::runSteps()
{
    m_state = State::Running;
    while (!m_steps.isEmpty() && m_client) {
        const Step step = m_steps.takeFirst();
        switch (step.kind) {
        case Step::Send:
            m_client->write(step.bytes);
            m_client->flush();
            m_sent.append(step.bytes);
            if (step.expectAck) {
                m_awaitingAckFor = step.bytes;
                m_state = State::WaitingAck;
                m_timer.start(m_ackTimeoutMs);
                return;
            }
            break;
        case Step::Pause:
            m_state = State::Pausing;
            m_timer.start(step.ms);
            return;
        case Step::Close:
            // Counted here because the script's End marker is thrown away with the rest of the
            // queue, along with any commands waiting behind it.
            ++m_scriptsFinished;
            Q_EMIT scriptFinished();
            if (m_client) {
                m_client->flush();
                m_client->disconnectFromHost();
            }
            m_steps.clear();
            m_state = State::Idle;
            return;
        case Step::Reset: {
            ++m_scriptsFinished;
            Q_EMIT scriptFinished();
            // Hands over what is still buffered, such as an approval just written, because the
            // abort() in dropClient() discards unsent data.
            m_client->flush();
#ifndef Q_OS_WIN
            // SO_LINGER with a zero time: close() sends RST instead of FIN.
            const linger hard{1, 0};
            ::setsockopt(int(m_client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
#endif
            dropClient();
            return;
        }
        case Step::End:
            ++m_scriptsFinished;
            Q_EMIT scriptFinished();
            break;
        }
    }
    m_state = State::Idle;
}

}  // namespace vpos
