#pragma once
// A ZVT card terminal on a TCP port of 127.0.0.1: the tests' fake terminal
// and the heart of the demo's virtual terminal. It speaks ZVT as a terminal
// does: every command of the till is answered by the script set for its
// class and instruction (or made for it by a responder), run step by step;
// frames that a terminal sends as commands wait for the till's
// acknowledgement 80 00 00 before the next step. Commands that arrive while a
// script runs queue up behind it, as on a real terminal. A new connection
// replaces the old one.
#include "core/services/payment/zvt/zvt_protocol.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QTcpSocket;

namespace vpos {

class ZvtTerminalSimulator : public QObject {
    Q_OBJECT
public:
    struct Step {
        enum Kind { Send, Pause, Close, Reset, End } kind = Send;
        QByteArray bytes;         // Send: written as they are, in one write
        bool expectAck = false;   // Send: wait for 80 00 00 before going on
        int ms = 0;               // Pause
    };
    using Script = QList<Step>;

    // A frame as a terminal sends it; commands (not 80/84) wait for the ack.
    static Step frame(quint8 cls, quint8 instr, const QByteArray& data = {});
    static Step ack();                                   // 80 00 00
    static Step nack(quint8 reason = 0x83);              // 84 xx 00
    static Step intermediateStatus(quint8 status = 0x0A);  // 04 FF
    // 04 0F with the result code (BMP 27) first, then amount, currency,
    // trace number (six digits), receipt number (four digits) and a card name.
    static Step statusInformation(quint8 resultCode, qint64 amountCents = 1250, int receiptNumber = 42);
    // 06 D1: one line of a receipt (text in code page 437); attribute FF
    // ends the receipt.
    static Step printLine(const QByteArray& text, quint8 attribute = 0x00);
    // 06 D3: one whole receipt as a text block (TLV 06 > 25 > 07 lines).
    static Step textBlock(const QList<QByteArray>& lines);
    static Step completion(const QByteArray& data = {}); // 06 0F
    static Step abort(quint8 resultCode = 0x6C);         // 06 1E with result code
    // Bytes written as they are; expectAck says whether to wait for one ack.
    static Step raw(const QByteArray& bytes, bool expectAck = false);
    static Step pause(int ms);
    static Step closeConnection();
    // Drops the connection with a TCP reset at once (no orderly close): the
    // till's next write to it fails.
    static Step resetConnection();

    // ack, intermediate status, status information 00, completion
    static Script approvedSale();
    // ack, status information with the code, then a completion or an abort
    static Script declinedSale(quint8 resultCode, bool endWithAbort = false);

    // Makes the script for one command from the command itself.
    using Responder = std::function<Script(const zvt::ZvtFrame& command)>;

    explicit ZvtTerminalSimulator(QObject* parent = nullptr);
    ~ZvtTerminalSimulator() override;

    // On 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_server.serverPort(); }

    // Defaults: registration 06 00 -> ack, completion; authorisation 06 01 ->
    // approvedSale(); anything else -> ack. An empty script stays silent.
    void onCommand(quint8 cls, quint8 instr, Script script);
    void onCommand(quint8 cls, quint8 instr, Responder responder);
    void onRegistration(Script script) { onCommand(0x06, 0x00, std::move(script)); }
    void onAuthorisation(Script script) { onCommand(0x06, 0x01, std::move(script)); }
    // How long a sent command waits for the till's ack (default 2 s).
    void setAckTimeout(int ms) { m_ackTimeoutMs = ms; }

    // Everything the till sent, acknowledgements included, in order.
    const QList<zvt::ZvtFrame>& received() const { return m_received; }
    // The till's commands only (no acknowledgements).
    QList<zvt::ZvtFrame> commands() const;
    int acksReceived() const { return m_acks; }
    // Frames this terminal sent that the till did not acknowledge in time.
    const QStringList& missingAcks() const { return m_missingAcks; }
    int connectionCount() const { return m_connections; }
    bool isClientConnected() const;
    int scriptsFinished() const { return m_scriptsFinished; }
    QByteArray bytesSent() const { return m_sent; }

Q_SIGNALS:
    void commandReceived(const vpos::zvt::ZvtFrame& frame);
    void scriptFinished();

private:
    enum class State { Idle, Running, WaitingAck, Pausing };
    void onNewConnection();
    void onReadyRead();
    void onTimer();
    void runSteps();
    void dropClient();
    Script scriptFor(const zvt::ZvtFrame& command) const;

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    zvt::ZvtFrameReader m_reader;
    QTimer m_timer;
    State m_state = State::Idle;
    Script m_steps;
    QByteArray m_awaitingAckFor;
    QHash<quint16, Responder> m_scripts;
    int m_ackTimeoutMs = 2000;
    QList<zvt::ZvtFrame> m_received;
    QStringList m_missingAcks;
    QByteArray m_sent;
    int m_acks = 0;
    int m_connections = 0;
    int m_scriptsFinished = 0;
};

}  // namespace vpos
