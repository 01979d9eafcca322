#pragma once
// One TCP connection from the till to a ZVT terminal, with the two request
// patterns the till uses on it: one command with one answer (registration)
// and one command followed by the terminal's messages up to its final
// answer (a sale).
//
// Every terminal command that arrives (anything but 80 xx / 84 xx) is
// acknowledged with 80 00 00 as soon as it is read, whether or not a request
// is waiting for it: a terminal waits for that acknowledgement before it
// goes on.
#include "core/platform/clock.h"
#include "core/services/payment/zvt/zvt_protocol.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QTcpSocket;

namespace vpos::zvt {

// The socket is used in a state that does not allow it (not connected,
// disposed). what() is "Bad state: " followed by the message.
class ZvtStateError : public std::runtime_error {
public:
    explicit ZvtStateError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The connection failed: refused, not completed in time, a socket error, or
// closed by the terminal while a request waited for it.
class ZvtSocketError : public std::runtime_error {
public:
    explicit ZvtSocketError(const QString& message) : std::runtime_error(message.toStdString()) {}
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

    // Sends a command and waits for its final answer. Only what the terminal
    // sends after it has acknowledged this command belongs to it: a message
    // still on its way from an earlier command (a late completion) is
    // acknowledged and dropped, so it can never end this one.
    QCoro::Task<ZvtTransactionResult> runTransaction(ZvtFrame command);

    // Drops the connection at once, clears the buffer and ends every waiting
    // request with an error. The object is not used again.
    void dispose();

Q_SIGNALS:
    // Every frame the terminal sends, after its acknowledgement went out.
    void frameReceived(const vpos::zvt::ZvtFrame& frame);
    // The terminal closed the connection.
    void closedByTerminal();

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

    QString m_host;
    int m_port;
    ZvtTimeouts m_timeouts;
    QPointer<QTcpSocket> m_socket;
    ZvtFrameReader m_reader;
    std::vector<std::weak_ptr<detail::ZvtWait>> m_waits;
    bool m_connecting = false;
    bool m_disposed = false;
};

}  // namespace vpos::zvt
