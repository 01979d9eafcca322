#pragma once
// A fake network receipt printer: a real TCP listener on a loopback address
// that records every byte of every connection. It can also refuse
// connections, leave them hanging (a printer that is switched off behind a
// switch), or take them and never read (a printer out of paper whose buffer
// is full), so the transport's failure paths run against a real socket.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace vpos::test {

class FakeNetworkPrinter : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        accept,        // take every connection and record its bytes
        refuse,        // the port is taken but not listening: connections are refused
        unresponsive,  // the listen queue is full: connection attempts hang
        stalled,       // connections are made but nothing is ever read: the
                       // printer stops taking bytes once its buffers are full
    };

    // `address`: any 127.x.y.z, so tests can have several printer addresses.
    explicit FakeNetworkPrinter(Mode mode = Mode::accept, const QString& address = QStringLiteral("127.0.0.1"),
                                QObject* parent = nullptr);
    ~FakeNetworkPrinter() override;

    bool isReady() const { return m_port != 0; }
    QString address() const { return m_address; }
    quint16 port() const { return m_port; }

    // Accept mode: the byte answered to the real-time status request DLE EOT 1
    // (a ready printer by default); none for an older printer that never
    // answers. The request itself is not part of the recorded job.
    void setStatusAnswer(std::optional<char> answer) { m_statusAnswer = answer; }
    // Accept mode: after `bytes` bytes of a job the printer hangs up, leaving
    // the rest unread (a reset reaches the till).
    void setHangUpAfter(std::optional<qsizetype> bytes) { m_hangUpAfter = bytes; }
    int statusRequests() const { return m_statusRequests; }

    // One entry per connection, complete once the till closed it.
    const std::vector<QByteArray>& jobs() const { return m_jobs; }
    int connectionCount() const { return m_connections; }
    QByteArray lastJob() const { return m_jobs.empty() ? QByteArray() : m_jobs.back(); }
    // Event loop until `count` jobs are complete (or the limit passes).
    bool waitForJobs(int count, int timeoutMs = 5000);

Q_SIGNALS:
    void jobReceived(int index);

private:
    void onNewConnection();

    QString m_address;
    quint16 m_port = 0;
    Mode m_mode;
    std::unique_ptr<QTcpServer> m_server;
    int m_rawListener = -1;      // refuse / unresponsive
    int m_rawFiller = -1;        // unresponsive: the connection that fills the queue
    std::vector<QByteArray> m_jobs;
    int m_connections = 0;
    std::optional<char> m_statusAnswer = char(0x12);
    std::optional<qsizetype> m_hangUpAfter;
    int m_statusRequests = 0;
};

}  // namespace vpos::test
