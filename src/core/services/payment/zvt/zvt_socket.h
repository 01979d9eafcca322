#pragma once
// One TCP connection from the till to a ZVT terminal, with the two request
// patterns the till uses on it: one command with one answer (registration)
// and one command followed by the terminal's messages up to its final
// answer (a sale).
//
// Every terminal command that arrives (anything but 80 xx / 84 xx) is
// acknowledged with 80 00 00 as soon as it is read, whether or not a request
// is waiting for it: a terminal waits for that acknowledgement before it
// goes on. The acknowledgement is queued before the frame is handed on, so
// nothing the till sends in reply can overtake it; and a connection that
// fails while it goes out never takes the frame away from its request (a
// terminal may close right after its completion).
#include "core/platform/clock.h"
#include "core/services/payment/zvt/zvt_protocol.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;

namespace vpos::zvt {

// The socket is used in a state that does not allow it (not connected,
// disposed). what() is "Bad state: " followed by the message.
class ZvtStateError : public AppException {
public:
    explicit ZvtStateError(const QString& message);
};

// The connection failed: refused, not completed in time, a socket error, or
// closed by the terminal while a request waited for it.
class ZvtSocketError : public AppException {
public:
    explicit ZvtSocketError(const QString& message) : AppException(message) {}
};

struct ZvtTimeouts {
    platform::milliseconds connect{5000};
    platform::milliseconds exchange{4000};
    platform::milliseconds transaction{90000};
};

// What the terminal sent for one command of runTransaction().
struct ZvtTransactionResult {
    // The final answer: completion 06 0F, abort 06 1E, or a negative
    // acknowledgement 84 xx of the command itself. None when the time ran out.
    std::optional<ZvtFrame> finalFrame;
    // The terminal's messages between its acknowledgement of the command and
    // the final answer (status information, intermediate status, print
    // lines), in order.
    QList<ZvtFrame> messages;
    // The connection ended after the terminal had taken the command and
    // before its final answer; `messages` holds what came until then.
    bool connectionLost = false;
};

// What the terminal sent for a command of request().
struct ZvtRequestResult {
    // The first answer (80 00, 84 xx or anything else); none after the time-out.
    std::optional<ZvtFrame> answer;
    // After a positive acknowledgement: the terminal's completion 06 0F or
    // abort 06 1E; none when it did not come in time.
    std::optional<ZvtFrame> finalFrame;
    // The terminal's messages in between.
    QList<ZvtFrame> messages;
};

namespace detail {
class ZvtWait;
}

class ZvtSocket : public QObject {
    Q_OBJECT
public:
    // Unconnected; timers come from the platform clock.
    ZvtSocket(QString host, int port, ZvtTimeouts timeouts = {}, QObject* parent = nullptr);
    ~ZvtSocket() override;

    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    bool isConnected() const;
    // Bytes of an incomplete frame waiting for the rest.
    qsizetype pendingBytes() const { return m_reader.pendingBytes(); }

    // Opens the connection; nothing happens while one is open. A refusal or
    // no connection within the connect time-out raises ZvtSocketError.
    QCoro::Task<> connect();

    // Sends one frame and gives the terminal's first answer, or none when the
    // exchange time-out passes first.
    QCoro::Task<std::optional<ZvtFrame>> exchange(ZvtFrame frame);

    // Sends a command that the terminal first acknowledges and then ends
    // with its own completion (the registration): the first answer within
    // the exchange time-out and, after 80 00, the completion 06 0F or abort
    // 06 1E within the exchange time-out again. Everything the terminal sends
    // is acknowledged before anything else goes out.
    QCoro::Task<ZvtRequestResult> request(ZvtFrame command);

    // Sends a command and waits for its final answer. Only what the terminal
    // sends after it has acknowledged this command belongs to it: a message
    // still on its way from an earlier command (a late completion) is
    // acknowledged and dropped, so it can never end this one.
    //
    // When the connection ends after the terminal acknowledged the command,
    // the result says so (connectionLost) and keeps the messages that came:
    // an approval received stays received. Before the acknowledgement, a
    // lost connection raises ZvtSocketError.
    //
    // When the time runs out, the socket goes on listening for the command's
    // final answer for one more transaction time-out: a terminal can still
    // approve a payment the till gave up on. lateAnswer() reports how that
    // ended; hasPendingTransaction() is true meanwhile.
    QCoro::Task<ZvtTransactionResult> runTransaction(ZvtFrame command);

    // A transaction that timed out still waits for its final answer.
    bool hasPendingTransaction() const { return m_late != nullptr; }
    // Stops that wait without reporting it (its outcome is already known).
    void forgetPendingTransaction() { endLateWait(false); }

    // Sends one frame without waiting for an answer (the abort of a
    // transaction that timed out). Raises ZvtStateError without a connection.
    void post(const ZvtFrame& frame);

    // Drops the connection at once, clears the buffer and ends every waiting
    // request with an error. The object is not used again.
    void dispose();

Q_SIGNALS:
    // Every frame the terminal sends, after its acknowledgement went out.
    void frameReceived(const vpos::zvt::ZvtFrame& frame);
    // The terminal closed the connection.
    void closedByTerminal();
    // The end of a transaction that had timed out: its final answer with
    // every message since the command, or no final answer when the terminal
    // sent none within the further time-out or the connection ended first.
    void lateAnswer(const vpos::zvt::ZvtTransactionResult& result);

private:
    void onReadyRead();
    void onError();
    void onDisconnected();
    void forgetSocket();
    void requireConnected() const;
    void send(const ZvtFrame& frame);
    void discardIncompleteFrame(const char* when);
    std::shared_ptr<detail::ZvtWait> addWait();
    void settleAll(const std::exception_ptr& error);
    void startLateWait(const std::shared_ptr<detail::ZvtWait>& wait);
    void endLateWait(bool report);

    QString m_host;
    int m_port;
    ZvtTimeouts m_timeouts;
    QPointer<QTcpSocket> m_socket;
    ZvtFrameReader m_reader;
    std::vector<std::weak_ptr<detail::ZvtWait>> m_waits;
    // The timed-out transaction still listening for its answer, and its timer.
    std::shared_ptr<detail::ZvtWait> m_late;
    std::unique_ptr<platform::Timer, platform::LaterDeleter> m_lateTimer;
    bool m_connecting = false;
    bool m_disposed = false;
};

}  // namespace vpos::zvt
