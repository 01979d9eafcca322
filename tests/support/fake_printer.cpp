#include "fake_printer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vpos::test {

namespace {

sockaddr_in loopback(const QString& address, quint16 port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr);
    return addr;
}

quint16 boundPort(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

}  // namespace

FakeNetworkPrinter::FakeNetworkPrinter(Mode mode, const QString& address, QObject* parent)
    : QObject(parent), m_address(address), m_mode(mode)
{
    if (mode == Mode::accept) {
        m_server = std::make_unique<QTcpServer>();
        if (m_server->listen(QHostAddress(address), 0))
            m_port = m_server->serverPort();
        connect(m_server.get(), &QTcpServer::newConnection, this, &FakeNetworkPrinter::onNewConnection);
        return;
    }

    m_rawListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(address, 0);
    if (m_rawListener < 0 || ::bind(m_rawListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return;
    const quint16 port = boundPort(m_rawListener);
    if (mode == Mode::refuse) {
        m_port = port;   // bound, never listening: the kernel answers with a reset
        return;
    }

    if (mode == Mode::stalled) {
        // Connections complete in the listen queue and are never accepted or
        // read; a small receive buffer fills after a few kilobytes.
        const int small = 4096;
        ::setsockopt(m_rawListener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        if (::listen(m_rawListener, 8) == 0)
            m_port = port;
        return;
    }

    // Unresponsive: a backlog of 0 holds one finished handshake; with that slot
    // taken by a connection nobody accepts, further SYNs are dropped and the
    // client's connection attempt hangs until its own time-out.
    if (::listen(m_rawListener, 0) != 0)
        return;
    m_rawFiller = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(m_rawFiller, F_SETFL, O_NONBLOCK);
    sockaddr_in target = loopback(address, port);
    ::connect(m_rawFiller, reinterpret_cast<sockaddr*>(&target), sizeof target);
    pollfd p{m_rawFiller, POLLOUT, 0};
    if (::poll(&p, 1, 2000) == 1)
        m_port = port;
}

FakeNetworkPrinter::~FakeNetworkPrinter()
{
    if (m_server) {
        // Closing the open connections must not report jobs into a printer
        // that is half destroyed.
        for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>())
            socket->disconnect(this);
        m_server.reset();
    }
    if (m_rawFiller >= 0)
        ::close(m_rawFiller);
    if (m_rawListener >= 0)
        ::close(m_rawListener);
}

namespace {

const QByteArray kStatusRequest("\x10\x04\x01", 3);

}  // namespace

void FakeNetworkPrinter::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_connections;
        auto buffer = std::make_shared<QByteArray>();
        if (m_hangUpAfter)
            socket->setReadBufferSize(std::max<qsizetype>(1, *m_hangUpAfter));   // the rest stays in the kernel
        const auto finish = [this, socket, buffer] {
            QByteArray job = *buffer;
            if (job.endsWith(kStatusRequest))
                job.chop(kStatusRequest.size());
            m_jobs.push_back(job);
            socket->deleteLater();
            Q_EMIT jobReceived(int(m_jobs.size() - 1));
        };
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, finish] {
            if (m_hangUpAfter) {
                const qsizetype room = *m_hangUpAfter - buffer->size();
                if (room > 0)
                    buffer->append(socket->read(room));
                if (buffer->size() >= *m_hangUpAfter) {
                    // Unread bytes left behind make the kernel answer with a reset.
                    socket->disconnect(this);
                    socket->abort();
                    finish();
                }
                return;
            }
            buffer->append(socket->readAll());
            if (buffer->endsWith(kStatusRequest)) {
                ++m_statusRequests;
                if (m_statusAnswer)
                    socket->write(QByteArray(1, *m_statusAnswer));
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [socket, buffer, finish] {
            if (socket->isOpen())
                buffer->append(socket->readAll());
            finish();
        });
    }
}

bool FakeNetworkPrinter::waitForJobs(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return int(m_jobs.size()) >= count; }, timeoutMs);
}

}  // namespace vpos::test
