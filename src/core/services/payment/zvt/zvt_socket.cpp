#include "core/services/payment/zvt/zvt_socket.h"

#include "core/platform/platform.h"
#include "core/utils/log.h"

#include <QTcpSocket>

#include <QCoroSignal>

#include <functional>

namespace vpos::zvt {

namespace {
const char* const kLog = "ZvtSocket";
const QString kNotConnected = QStringLiteral("ZvtSocket not connected");
const QString kDisposed = QStringLiteral("ZvtSocket disposed");
}  // namespace

namespace detail {

// One request waiting on the socket: settled once, by a frame, an error, the
// end of its time or the connection being made. Owned by the waiting
// coroutine, so it outlives the socket if need be.
class ZvtWait : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool timedOut = false;
    std::optional<ZvtFrame> frame;
    std::exception_ptr error;
    // Sees every frame while the wait is open (or lingers after its time-out)
    // and decides whether it ends it.
    std::function<void(ZvtWait&, const ZvtFrame&)> onFrame;
    // Request and transaction: the command has been acknowledged, the first
    // answer, the terminal's messages so far.
    bool acknowledged = false;
    std::optional<ZvtFrame> answer;
    QList<ZvtFrame> messages;
    // A timed-out transaction still listening for its final answer.
    bool lingering = false;

    bool wantsFrames() const { return !done || lingering; }

    void finish(std::optional<ZvtFrame> f = std::nullopt)
    {
        if (done)
            return;
        done = true;
        frame = std::move(f);
        Q_EMIT settled();
    }
    void fail(std::exception_ptr e)
    {
        if (done)
            return;
        done = true;
        error = std::move(e);
        Q_EMIT settled();
    }
    void expire()
    {
        if (done)
            return;
        done = true;
        timedOut = true;
        Q_EMIT settled();
    }

Q_SIGNALS:
    void settled();
};

}  // namespace detail

using detail::ZvtWait;
using TimerPtr = std::unique_ptr<platform::Timer, platform::LaterDeleter>;

namespace {

TimerPtr startWaitTimer(platform::milliseconds limit, ZvtWait* wait)
{
    TimerPtr timer(platform::clock().createTimer(nullptr));
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &platform::Timer::timeout, wait, &ZvtWait::expire);
    timer->start(limit);
    return timer;
}

// Waits until `wait` is settled; raises its error, or the disposal of a
// socket that was destroyed meanwhile.
QCoro::Task<> untilSettled(std::shared_ptr<ZvtWait> wait, QPointer<ZvtSocket> socket)
{
    if (!wait->done)
        co_await qCoro(wait.get(), &ZvtWait::settled);
    if (wait->error)
        std::rethrow_exception(wait->error);
    if (!socket)
        throw ZvtStateError(kDisposed);
}

}  // namespace

ZvtStateError::ZvtStateError(const QString& message)
    : AppException(message, QStringLiteral("Bad state: ") + message)
{
}

ZvtSocket::ZvtSocket(QString host, int port, ZvtTimeouts timeouts, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_port(port), m_timeouts(timeouts)
{
}

ZvtSocket::~ZvtSocket() { dispose(); }

bool ZvtSocket::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

std::shared_ptr<ZvtWait> ZvtSocket::addWait()
{
    std::erase_if(m_waits, [](const auto& w) { return w.expired(); });
    auto wait = std::make_shared<ZvtWait>();
    m_waits.push_back(wait);
    return wait;
}

void ZvtSocket::settleAll(const std::exception_ptr& error)
{
    const auto waits = m_waits;
    for (const auto& weak : waits) {
        if (auto wait = weak.lock())
            wait->fail(error);
    }
}

QCoro::Task<> ZvtSocket::connect()
{
    if (m_disposed)
        throw ZvtStateError(kDisposed);
    if (m_socket)
        co_return;
    if (m_port <= 0 || m_port > 65535)
        throw ZvtSocketError(QStringLiteral("Ungültiger Port %1").arg(m_port));
    const QPointer self(this);
    log(kLog, QStringLiteral("Connecting to %1:%2").arg(m_host).arg(m_port));
    m_reader.clear();
    auto* socket = new QTcpSocket(this);
    m_socket = socket;
    auto wait = addWait();
    QObject::connect(socket, &QTcpSocket::connected, wait.get(), [w = wait.get()] { w->finish(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, &ZvtSocket::onError);
    QObject::connect(socket, &QTcpSocket::readyRead, this, &ZvtSocket::onReadyRead);
    QObject::connect(socket, &QTcpSocket::disconnected, this, &ZvtSocket::onDisconnected);
    TimerPtr timer = startWaitTimer(m_timeouts.connect, wait.get());
    m_connecting = true;
    socket->connectToHost(m_host, quint16(m_port));
    if (!wait->done)
        co_await qCoro(wait.get(), &ZvtWait::settled);
    timer->stop();
    if (self)
        m_connecting = false;
    if (wait->error)
        std::rethrow_exception(wait->error);
    if (!self)
        throw ZvtStateError(kDisposed);
    if (wait->timedOut) {
        forgetSocket();
        throw ZvtSocketError(QStringLiteral("Keine Verbindung zu %1:%2 innerhalb von %3 ms")
                                 .arg(m_host)
                                 .arg(m_port)
                                 .arg(m_timeouts.connect.count()));
    }
}

void ZvtSocket::requireConnected() const
{
    if (m_disposed)
        throw ZvtStateError(kDisposed);
    if (!isConnected())
        throw ZvtStateError(kNotConnected);
}

void ZvtSocket::send(const ZvtFrame& frame)
{
    if (!m_socket)
        throw ZvtStateError(kNotConnected);
    if (m_late) {
        // The caller moved on; the old command's answer no longer has a taker.
        log(kLog, QStringLiteral("Stopped waiting for the late answer of the previous command"));
        endLateWait(true);
    }
    if (m_socket->write(frame.encode()) < 0)
        throw ZvtSocketError(m_socket->errorString());
    m_socket->flush();
}

void ZvtSocket::post(const ZvtFrame& frame)
{
    requireConnected();
    if (m_socket->write(frame.encode()) < 0)
        throw ZvtSocketError(m_socket->errorString());
    m_socket->flush();
}

void ZvtSocket::discardIncompleteFrame(const char* when)
{
    if (m_reader.pendingBytes() == 0)
        return;
    // A frame that announced more data than came within the whole wait will
    // not complete: keeping it would swallow every later answer.
    log(kLog, QStringLiteral("Discarding %1 bytes of an incomplete frame after %2")
                  .arg(m_reader.pendingBytes())
                  .arg(QLatin1String(when)));
    m_reader.clear();
}

QCoro::Task<std::optional<ZvtFrame>> ZvtSocket::exchange(ZvtFrame frame)
{
    requireConnected();
    const QPointer self(this);
    auto wait = addWait();
    wait->onFrame = [](ZvtWait& w, const ZvtFrame& f) { w.finish(f); };
    TimerPtr timer = startWaitTimer(m_timeouts.exchange, wait.get());
    send(frame);
    co_await untilSettled(wait, self);
    timer->stop();
    if (wait->timedOut) {
        discardIncompleteFrame("the exchange time-out");
        co_return std::nullopt;
    }
    co_return wait->frame;
}

QCoro::Task<ZvtRequestResult> ZvtSocket::request(ZvtFrame command)
{
    requireConnected();
    const QPointer self(this);
    auto wait = addWait();
    TimerPtr timer = startWaitTimer(m_timeouts.exchange, wait.get());
    wait->onFrame = [timer = timer.get(), limit = m_timeouts.exchange](ZvtWait& w, const ZvtFrame& f) {
        if (!w.answer) {
            w.answer = f;
            if (!f.isAck()) {
                w.finish();
                return;
            }
            // acknowledged: the terminal's completion has its own time
            timer->start(limit);
            return;
        }
        if (f.isCompletion() || f.isAbort())
            w.finish(f);
        else if (f.needsAck())
            w.messages.append(f);
    };
    send(command);
    co_await untilSettled(wait, self);
    timer->stop();
    if (wait->timedOut)
        discardIncompleteFrame(wait->answer ? "the completion time-out" : "the exchange time-out");
    co_return ZvtRequestResult{wait->answer, wait->timedOut ? std::nullopt : wait->frame, wait->messages};
}

QCoro::Task<ZvtTransactionResult> ZvtSocket::runTransaction(ZvtFrame command)
{
    requireConnected();
    const QPointer self(this);
    auto wait = addWait();
    wait->onFrame = [self](ZvtWait& w, const ZvtFrame& f) {
        const auto end = [&](const ZvtFrame& final) {
            if (!w.done) {
                w.finish(final);
            } else if (w.lingering && self) {
                w.frame = final;
                self->endLateWait(true);
            }
        };
        if (!w.acknowledged) {
            // Until the terminal has taken this command, whatever it sends
            // belongs to an earlier one.
            if (f.isAck())
                w.acknowledged = true;
            else if (f.isNack())
                end(f);
            else
                log(kLog, QStringLiteral("Dropping %1 sent before the command was acknowledged").arg(f.controlText()));
            return;
        }
        if (f.isCompletion() || f.isAbort())
            end(f);
        else if (f.needsAck())
            w.messages.append(f);
    };
    TimerPtr timer(platform::clock().createTimer(nullptr));
    timer->setSingleShot(true);
    // The switch to listening on happens at the moment of the time-out, so no
    // frame falls between the two.
    QObject::connect(timer.get(), &platform::Timer::timeout, wait.get(),
                     [self, w = wait.get(), weak = std::weak_ptr<ZvtWait>(wait)] {
                         if (w->done)
                             return;
                         w->expire();
                         if (!self)
                             return;
                         self->discardIncompleteFrame("the transaction time-out");
                         if (auto strong = weak.lock(); strong && self->isConnected())
                             self->startLateWait(strong);
                     });
    timer->start(m_timeouts.transaction);
    send(command);
    if (!wait->done)
        co_await qCoro(wait.get(), &ZvtWait::settled);
    timer->stop();
    if (wait->error) {
        try {
            std::rethrow_exception(wait->error);
        } catch (const ZvtSocketError&) {
            // The terminal had taken the command: what it sent until the
            // connection ended (an approval, perhaps) belongs to the result.
            if (wait->acknowledged)
                co_return ZvtTransactionResult{std::nullopt, wait->messages, true};
            throw;
        }
    }
    if (!self)
        throw ZvtStateError(kDisposed);
    co_return ZvtTransactionResult{wait->timedOut ? std::nullopt : wait->frame, wait->messages};
}

void ZvtSocket::startLateWait(const std::shared_ptr<ZvtWait>& wait)
{
    endLateWait(true);
    log(kLog, QStringLiteral("No final answer in time; listening for a late one"));
    m_late = wait;
    m_late->lingering = true;
    m_lateTimer.reset(platform::clock().createTimer(nullptr));
    m_lateTimer->setSingleShot(true);
    QObject::connect(m_lateTimer.get(), &platform::Timer::timeout, this, [this] { endLateWait(true); });
    m_lateTimer->start(m_timeouts.transaction);
}

void ZvtSocket::endLateWait(bool report)
{
    if (!m_late)
        return;
    const std::shared_ptr<ZvtWait> late = std::move(m_late);
    m_late = nullptr;
    late->lingering = false;
    if (m_lateTimer)
        m_lateTimer->stop();
    m_lateTimer.reset();
    if (report)
        Q_EMIT lateAnswer(ZvtTransactionResult{late->frame, late->messages});
}

void ZvtSocket::onReadyRead()
{
    if (!m_socket)
        return;
    const QList<ZvtFrame> frames = m_reader.feed(m_socket->readAll());
    for (const ZvtFrame& frame : frames) {
        if (m_disposed)
            return;
        // Queued, not yet written: whatever a taker of the frame sends goes
        // out behind it, and a failing connection cannot end the taker's wait
        // before it has the frame.
        if (frame.needsAck() && m_socket)
            m_socket->write(buildAck().encode());
        const auto waits = m_waits;
        for (const auto& weak : waits) {
            auto wait = weak.lock();
            if (wait && wait->wantsFrames() && wait->onFrame)
                wait->onFrame(*wait, frame);
        }
        Q_EMIT frameReceived(frame);
    }
    if (m_socket && !m_disposed)
        m_socket->flush();
}

void ZvtSocket::onError()
{
    if (!m_socket)
        return;
    const QString text = m_socket->errorString();
    if (m_connecting) {
        // The connect call reports it.
        forgetSocket();
        settleAll(std::make_exception_ptr(ZvtSocketError(text)));
        return;
    }
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return;  // the disconnect that follows handles it
    log(kLog, QStringLiteral("Socket error: ") + text);
    settleAll(std::make_exception_ptr(ZvtSocketError(text)));
}

void ZvtSocket::onDisconnected()
{
    if (!m_socket)
        return;
    log(kLog, QStringLiteral("Socket closed by terminal"));
    forgetSocket();
    settleAll(std::make_exception_ptr(ZvtSocketError(QStringLiteral("Verbindung vom Terminal getrennt"))));
    endLateWait(true);
    Q_EMIT closedByTerminal();
}

void ZvtSocket::forgetSocket()
{
    if (!m_socket)
        return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    // Bytes of the old connection mean nothing on a new one.
    m_reader.clear();
}

void ZvtSocket::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    endLateWait(false);
    forgetSocket();
    m_reader.clear();
    settleAll(std::make_exception_ptr(ZvtStateError(kDisposed)));
}

}  // namespace vpos::zvt

#include "zvt_socket.moc"
