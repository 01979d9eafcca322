/*
 * Delivers a finished job to a network printer, over a raw TCP socket or as an HTTPS request, and
 * reports the result as a bool. Both senders are coroutines that arm a Waiter with a time limit,
 * connect it to signals of the socket or reply, and test the real state again after a wake-up. The
 * TCP path leaves its verdict to confirmDelivery; the HTTPS path settles the certificate before
 * the job goes out and then reads the printer's answer. The senders do not touch the process-wide
 * availability stamps, so a caller asks for permission and time-out before a send and records the
 * outcome afterwards.
 */
#include "core/services/printing/printer_transport.h"

#include "core/platform/platform.h"
#include "core/platform/socket_queue.h"
#include "core/services/printing/epos_certificate_pins.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslError>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <QCoroSignal>
#include <QCoroTimer>

#include <map>
#include <memory>

namespace vpos::printing {

namespace {

const char* const kComponent = "PrinterService";

void plog(const QString& message)
{
    log(kComponent, message);
}

QString seconds(milliseconds timeout)
{
    return QString::number(timeout.count() / 1000);
}

// The one store behind the PrinterAvailability methods, created on first use and kept until the
// process ends. It is returned by reference, so a change made through it is seen by the next call.
std::map<QString, PrinterAvailability::Stamps>& availabilityCache()
{
    static std::map<QString, PrinterAvailability::Stamps> cache;
    return cache;
}

// Milliseconds from `then` to now; none when the wall clock now stands before
// `then` (it was set back), so an old stamp cannot block a printer for as
// long as the clock was moved.
std::optional<qint64> elapsedSince(const QDateTime& then)
{
    const qint64 elapsed = then.msecsTo(platform::clock().now());
    if (elapsed < 0)
        return std::nullopt;
    return elapsed;
}

// Resumes a coroutine when one of the watched objects makes progress or a
// real timer runs out. Socket-level waits use real time: they wait on the
// network, not on anything the till schedules.
class Waiter {
public:
    // The limit starts running here, not at the first next(), so it covers the whole series of
    // waits made with this object. The connections capture this and use m_wake as context: they
    // end when the Waiter is destroyed, and the object must stay where it was built.
    explicit Waiter(milliseconds limit)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_wake, [this] {
            // The flag is set before the signal goes out, because the coroutine resumed by it
            // tests expired() to learn why it woke.
            m_expired = true;
            Q_EMIT m_wake.settled();
        });
        m_timer.start(limit);
    }

    template <class Sender, class Signal>
    void wakeOn(Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_wake, [this] { Q_EMIT m_wake.settled(); });
    }

    // Each signal of `signal` gives the wait a fresh `limit`.
    template <class Sender, class Signal>
    void restartOn(Sender* sender, Signal signal, milliseconds limit)
    {
        // Restarting the single-shot timer moves the deadline but wakes nobody; a limit that has
        // already run out stays expired, as m_expired is never reset.
        QObject::connect(sender, signal, &m_wake, [this, limit] { m_timer.start(limit); });
    }
    bool expired() const { return m_expired; }
    void wakeNow() { Q_EMIT m_wake.settled(); }

    // Suspends until the next wake-up. A signal sent while nobody waits is lost, so test the
    // awaited condition first and call this in a loop; after expiry the timer does not fire again
    // by itself, which is why loops that reuse a Waiter also test expired().
    QCoro::Task<> next()
    {
        co_await qCoro(&m_wake, &detail::RaceSignal::settled);
    }

private:
    detail::RaceSignal m_wake;
    QTimer m_timer;
    bool m_expired = false;
};

void logSocketError(const QAbstractSocket& socket)
{
    plog(QStringLiteral("❌ Socket error: ") + socket.errorString());
    if (socket.error() == QAbstractSocket::ConnectionRefusedError)
        plog(QStringLiteral("💡 Connection refused - Drucker offline oder falsche IP/Port"));
    else if (socket.error() == QAbstractSocket::SocketTimeoutError)
        plog(QStringLiteral("💡 Operation timed out - Drucker nicht erreichbar"));
}

void logTimeout(milliseconds timeout, const QString& error)
{
    plog(QStringLiteral("⏱️ Timeout after ") + seconds(timeout) + QStringLiteral("s: ") + error);
    plog(QStringLiteral("💡 Drucker antwortet nicht. Prüfen Sie die Netzwerkverbindung."));
}

// Drops every connection a coroutine made to the object (its lambdas point into
// the coroutine's frame), then deletes it through the event loop.
struct DisconnectingDeleter {
    void operator()(QObject* object) const
    {
        if (object) {
            object->disconnect();
            // Deferred, because the coroutine may be ending inside a signal handler of this very
            // object.
            object->deleteLater();
        }
    }
};

quint16& eposPortSetting()
{
    static quint16 port = 443;
    return port;
}

}  // namespace

// ---------------------------------------------------------------------------
// Availability memory

bool PrinterAvailability::shouldAttemptPrint(const QString& address)
{
    const auto& cache = availabilityCache();
    const auto it = cache.find(address);
    if (it == cache.end() || !it->second.lastFailure)
        return true;
    // The bound is inclusive: after a failure, 20000 ms still skips and 20001 ms tries again. An
    // elapsed time of none, from a clock set back, also lets the job through.
    const auto elapsed = elapsedSince(*it->second.lastFailure);
    return !(elapsed && *elapsed <= kSkipAfterFailure.count());
}

milliseconds PrinterAvailability::effectiveTimeout(const QString& address)
{
    const auto& cache = availabilityCache();
    const auto it = cache.find(address);
    if (it != cache.end() && it->second.lastSuccess) {
        // The bound is exclusive: a success 599999 ms old gives 2 s, one 600000 ms old gives 8 s.
        // A clock set back falls through to the long time-out.
        const auto elapsed = elapsedSince(*it->second.lastSuccess);
        if (elapsed && *elapsed < kRecentSuccess.count())
            return kShortConnectTimeout;
    }
    return kLongConnectTimeout;
}

void PrinterAvailability::markAvailability(const QString& address, bool success)
{
    Stamps& stamps = availabilityCache()[address];
    (success ? stamps.lastSuccess : stamps.lastFailure) = platform::clock().now();
}

std::optional<PrinterAvailability::Stamps> PrinterAvailability::stamps(const QString& address)
{
    const auto& cache = availabilityCache();
    const auto it = cache.find(address);
    if (it == cache.end())
        return std::nullopt;
    return it->second;
}

void PrinterAvailability::clear()
{
    availabilityCache().clear();
}

// ---------------------------------------------------------------------------
// Raw TCP

namespace {

// DLE EOT 1: "transmit printer status", answered at once by printers that
// know it, after every byte sent before it has been read.
const QByteArray kStatusRequest("\x10\x04\x01", 3);

// Fixed bits of the answer: 0xx1xx10; bit 3 is set while the printer is
// off line (cover open, paper out, error).
bool isPrinterStatus(char byte)
{
    // The mask keeps bits 7, 4, 1 and 0 and ignores the rest: 0x16 & 0x93 = 0x12 is a status, and
    // so is 0x1E with its off-line bit set, while 0x11 stays 0x11 and is passed over.
    return (quint8(byte) & 0x93) == 0x12;
}
bool isOffline(char byte)
{
    return (quint8(byte) & 0x08) != 0;
}

// How long a printer that acknowledged every byte may take to answer the
// status request (and to hang up on a job it did not want) before the job
// counts as printed without an answer.
constexpr milliseconds kStatusGrace{500};
// Acknowledgements raise no Qt signal, so the send queue has to be looked at again at this
// interval.
constexpr milliseconds kQueuePoll{25};

enum class Delivery { taken, failed };

// Decides whether the printer took the job once the socket's own buffer is empty. Each round reads
// the status answer, then the count of unacknowledged bytes, then the connection's state, and
// sleeps until a signal or the next poll. `written` must be the full count sent, status request
// included; `timeout` limits the time without progress, not the total. The socket stays the
// caller's and may come back aborted.
QCoro::Task<Delivery> confirmDelivery(QTcpSocket& socket, qint64 written, milliseconds timeout)
{
    std::optional<char> status;
    std::optional<qint64> lastOpen;
    bool failed = false;
    // This flag has its own connection: the lambda points into this frame while the socket
    // outlives it, so the guard must cut the connection on every way out.
    const auto onError = QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket, [&failed] { failed = true; });
    const auto cleanup = qScopeGuard([&] { QObject::disconnect(onError); });

    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QElapsedTimer sinceTaken;
    for (;;) {
        while (socket.bytesAvailable() > 0) {
            const QByteArray answer = socket.readAll();
            for (const char byte : answer) {
                if (isPrinterStatus(byte))
                    status = byte;
            }
        }
        const std::optional<long long> open = platform::unacknowledgedBytes(std::intptr_t(socket.socketDescriptor()), written);
        // The first reading and each drop in the count restart the clock: 5000, 3000, 3000 open
        // bytes restart it twice, so a slow printer is not cut off while it still takes data.
        if (open && (!lastOpen || *open < *lastOpen))
            sinceProgress.restart();
        if (open)
            lastOpen = *open;
        // sinceTaken starts once and is not restarted. When the platform cannot give a count, it
        // starts in the first round, and the job then rests on the status answer or on the
        // connection outlasting the grace period.
        const bool allTaken = open ? *open == 0 : true;   // unknown: the socket handed everything over
        if (allTaken && !sinceTaken.isValid())
            sinceTaken.start();

        // Judged before the connection's state, so a printer that answers and hangs up at once
        // still gets its answer counted. An answer that arrives ahead of the last acknowledgement
        // is kept for a later round.
        if (status && (allTaken || !open)) {
            if (isOffline(*status)) {
                plog(QStringLiteral("❌ Printer reports off line (status 0x") + QString::number(quint8(*status), 16)
                     + QStringLiteral("): Papier, Deckel oder Fehler prüfen"));
                co_return Delivery::failed;
            }
            plog(QStringLiteral("✅ Printer status: ready"));
            co_return Delivery::taken;
        }

        if (failed || socket.state() != QAbstractSocket::ConnectedState) {
            if (failed)
                logSocketError(socket);
            plog(QStringLiteral("❌ Printer closed the connection before the job was confirmed"));
            co_return Delivery::failed;
        }

        if (allTaken && sinceTaken.hasExpired(kStatusGrace.count()))
            co_return Delivery::taken;   // no status answer: an older printer
        if (!allTaken && sinceProgress.hasExpired(timeout.count())) {
            socket.abort();
            logTimeout(timeout, QStringLiteral("printer did not take ") + QString::number(lastOpen.value_or(0))
                                    + QStringLiteral(" of ") + QString::number(written) + QStringLiteral(" bytes"));
            co_return Delivery::failed;
        }

        // A fresh Waiter each round brings a fresh 25 ms limit, and its connections go with it, so
        // they do not pile up on the socket.
        Waiter waiter(kQueuePoll);
        waiter.wakeOn(&socket, &QIODevice::readyRead);
        waiter.wakeOn(&socket, &QAbstractSocket::errorOccurred);
        waiter.wakeOn(&socket, &QAbstractSocket::disconnected);
        co_await waiter.next();
    }
}

}  // namespace

QCoro::Task<bool> sendToPrinterViaTcp(QString host, int port, QByteArray bytes, milliseconds timeout)
{
    plog(QStringLiteral("📱 Native: Connecting to printer at ") + host + QLatin1Char(':') + QString::number(port));
    plog(QStringLiteral("⏱️ Timeout: ") + seconds(timeout) + QLatin1Char('s'));
    try {
        // Checked before the narrowing to quint16 below, which would silently turn 74636 into
        // 9100.
        if (port <= 0 || port > 0xFFFF) {
            plog(QStringLiteral("❌ Socket error: ungültiger Port ") + QString::number(port));
            co_return false;
        }
        std::unique_ptr<QTcpSocket, DisconnectingDeleter> socket(new QTcpSocket);
        socket->setProxy(QNetworkProxy::NoProxy);
        bool failed = false;
        QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, socket.get(), [&failed] { failed = true; });

        // 1. Connect, bounded by the time-out.
        {
            // Wired before connectToHost so that no signal can slip past; the enclosing scope ends
            // this limit together with the connection phase.
            Waiter waiter(timeout);
            waiter.wakeOn(socket.get(), &QAbstractSocket::connected);
            waiter.wakeOn(socket.get(), &QAbstractSocket::errorOccurred);
            socket->connectToHost(host, quint16(port));
            while (socket->state() != QAbstractSocket::ConnectedState && !failed && !waiter.expired())
                co_await waiter.next();
            if (failed) {
                logSocketError(*socket);
                co_return false;
            }
            if (socket->state() != QAbstractSocket::ConnectedState) {
                socket->abort();
                logTimeout(timeout, QStringLiteral("connection attempt to ") + host + QLatin1Char(':') + QString::number(port)
                                        + QStringLiteral(" timed out"));
                co_return false;
            }
        }

        // 2. Hand every byte over, followed by the real-time status request; a
        //    printer that stops taking them for a whole time-out ends the job.
        plog(QStringLiteral("✅ Connected, sending ") + QString::number(bytes.size()) + QStringLiteral(" bytes"));
        // One buffer keeps the request behind the job. The count handed to confirmDelivery
        // includes its three bytes: a 1000-byte job makes 1003.
        const QByteArray wire = bytes + kStatusRequest;
        {
            Waiter waiter(timeout);
            waiter.wakeOn(socket.get(), &QAbstractSocket::bytesWritten);
            waiter.wakeOn(socket.get(), &QAbstractSocket::errorOccurred);
            waiter.wakeOn(socket.get(), &QAbstractSocket::disconnected);
            waiter.restartOn(socket.get(), &QAbstractSocket::bytesWritten, timeout);
            if (socket->write(wire) != wire.size())
                failed = true;
            socket->flush();
            // bytesToWrite() reaching 0 means that the operating system has the data, not the
            // printer, which is why step 3 follows.
            while (!failed && socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState
                   && !waiter.expired())
                co_await waiter.next();
            // A time-out has no socket error to report, so it gets its own text; an error or a
            // connection lost with data left takes the other branch. A connection closed with
            // nothing left to write passes on to step 3, which judges it.
            if (failed || socket->bytesToWrite() > 0) {
                if (waiter.expired() && !failed) {
                    socket->abort();
                    logTimeout(timeout, QStringLiteral("printer stopped taking data"));
                } else {
                    logSocketError(*socket);
                }
                co_return false;
            }
        }

        // 3. The job counts once the printer has taken every byte: it answered
        //    the status request (which it reads after the job), or its side of
        //    the connection acknowledged everything and the connection stayed
        //    up for a moment (older printers never answer). A connection
        //    closed or reset before that, or bytes still unacknowledged after
        //    a time-out without progress, leave the job unprinted.
        const Delivery delivery = co_await confirmDelivery(*socket, qint64(wire.size()), timeout);
        if (delivery != Delivery::taken)
            co_return false;

        // The outcome is settled by now: an orderly close gets one second, then abort() ends it,
        // and neither changes the result.
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            Waiter waiter(std::chrono::milliseconds(1000));
            waiter.wakeOn(socket.get(), &QAbstractSocket::disconnected);
            waiter.wakeOn(socket.get(), &QAbstractSocket::errorOccurred);
            while (socket->state() != QAbstractSocket::UnconnectedState && !waiter.expired())
                co_await waiter.next();
            socket->abort();
        }
        plog(QStringLiteral("✅ Print data sent successfully via TCP"));
        co_return true;
    } catch (const std::exception& e) {
        plog(QStringLiteral("❌ Unexpected error: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

// ---------------------------------------------------------------------------
// ePOS-Print over HTTPS

quint16 eposPrintPort()
{
    return eposPortSetting();
}

void setEposPrintPort(quint16 port)
{
    eposPortSetting() = port;
}

QString bytesToHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray eposPrintEnvelope(const QByteArray& escpos)
{
    QByteArray body;
    body.reserve(escpos.size() * 2 + 300);
    body += R"(<?xml version="1.0" encoding="utf-8"?>)";
    body += R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)";
    body += R"(<epos-print xmlns="http://www.epson-pos.com/schemas/2011/03/epos-print"><command>)";
    // Hex digits need no XML escaping, so control bytes or a < in the job cannot break the markup.
    body += escpos.toHex().toUpper();
    body += "</command></epos-print></s:Body></s:Envelope>";
    return body;
}

bool isPrivateIp(const QString& host)
{
    if (host == QLatin1String("localhost"))
        return true;
    static const QRegularExpression ipv4(QStringLiteral(R"(^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}$)"));
    const bool looksV4 = ipv4.match(host).hasMatch();
    const bool looksV6 = host.contains(QLatin1Char(':'));
    QHostAddress address;
    if ((!looksV4 && !looksV6) || !address.setAddress(host))
        return false;
    if (address.isLoopback() || address.isLinkLocal())
        return true;
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 v4 = address.toIPv4Address();
    const int a = int(v4 >> 24);
    const int b = int((v4 >> 16) & 0xFF);
    return a == 10 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31);
}

namespace {

// A fresh client per job: no proxy, no connection kept after it.
std::unique_ptr<QNetworkAccessManager, platform::LaterDeleter> printerHttpsClient()
{
    std::unique_ptr<QNetworkAccessManager, platform::LaterDeleter> client(new QNetworkAccessManager);
    client->setProxy(QNetworkProxy::NoProxy);
    // A redirect comes back as an ordinary 3xx answer and ends as a failed job, so the receipt is
    // not sent on to another address.
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return client;
}

constexpr milliseconds kEposConnectTimeout{6000};

void logPinMismatch(const QString& host)
{
    plog(QStringLiteral("❌ Der ePOS-Drucker ") + host
         + QStringLiteral(" zeigt ein anderes Zertifikat als beim ersten Kontakt - Verbindung abgelehnt. "
                          "Wurde der Drucker ersetzt, das gespeicherte Zertifikat in den Druckereinstellungen zurücksetzen."));
}

// Runs when Qt's own verification found errors, as it does for a self-signed certificate. Consent
// must be given inside the sslErrors signal: ignoreSslErrors lets the handshake go on, and a
// branch that does not call it leaves the handshake to fail. Just the reported errors are waived,
// on a first contact or a match with the stored certificate.
void decideOnCertificate(QNetworkReply* reply, const QString& host, const QList<QSslError>& errors)
{
    const QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
    switch (EposCertificatePins::check(host, certificate)) {
    case EposCertificatePins::Verdict::pinnedNow:
        plog(QStringLiteral("🔐 Zertifikat des ePOS-Druckers ") + host + QStringLiteral(" beim ersten Kontakt gespeichert (SHA-256 ")
             + EposCertificatePins::fingerprint(certificate) + QLatin1Char(')'));
        reply->ignoreSslErrors(errors);
        break;
    case EposCertificatePins::Verdict::matches:
        reply->ignoreSslErrors(errors);
        break;
    case EposCertificatePins::Verdict::mismatch:
        logPinMismatch(host);
        break;
    case EposCertificatePins::Verdict::storeFailed:
        plog(QStringLiteral("❌ Die gespeicherten Zertifikate der ePOS-Drucker sind nicht lesbar - Verbindung zu ") + host
             + QStringLiteral(" abgelehnt."));
        break;
    case EposCertificatePins::Verdict::notPrivate:
        break;   // ordinary verification failure: the handshake fails
    }
}

}  // namespace

// Builds the request, waits under three time limits, tells a failed exchange from an HTTP answer
// and then reads the success attribute. For a timeout of 8000 ms the handshake gets 6 s, each
// transfer wait 8 s and the whole exchange 24 s; for 2000 ms these are 2 s, 2 s and 6 s.
QCoro::Task<bool> sendToPrinterViaEposPrintHttps(QString host, QByteArray bytes, milliseconds timeout)
{
    auto client = printerHttpsClient();
    try {
        const QByteArray body = eposPrintEnvelope(bytes);

        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(host);
        if (eposPrintPort() != 443)
            url.setPort(eposPrintPort());
        url.setPath(QStringLiteral("/cgi-bin/epos/service.cgi"));
        url.setQuery(QStringLiteral("devid=local_printer&timeout=10000"));
        plog(QStringLiteral("ePOS-Print HTTPS -> ") + url.toString() + QStringLiteral(" (") + QString::number(bytes.size())
             + QStringLiteral(" bytes)"));
        // setHost leaves the URL invalid when it cannot parse the host, so such a job ends here
        // without network traffic.
        if (!url.isValid()) {
            plog(QStringLiteral("ePOS-Print error: ungültige Druckeradresse ") + host);
            co_return false;
        }

        QNetworkRequest request(url);
        request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
        request.setRawHeader("SOAPAction", "\"\"");
        request.setRawHeader("If-Modified-Since", "Thu, 01 Jan 1970 00:00:00 GMT");
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Each wait (sending, the answer, its body) may take the whole time-out.
        request.setTransferTimeout(int(timeout.count()));

        // Connecting after post() is in time: Qt delivers the reply's signals from the event loop,
        // which gets no turn before the first co_await.
        const std::unique_ptr<QNetworkReply, DisconnectingDeleter> owned(client->post(request, body));
        QNetworkReply* reply = owned.get();
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [reply, host](const QList<QSslError>& errors) { decideOnCertificate(reply, host, errors); });

        // The connection with its handshake gets at most 6 s (and never more
        // than the time-out); the whole exchange at most three time-outs.
        bool secured = false;
        bool connectExpired = false;
        Waiter waiter(timeout * 3);
        waiter.wakeOn(reply, &QNetworkReply::finished);
        // A pin, once made, is what counts: also a certificate that chains to
        // a trusted authority is refused at an address pinned to another one.
        // No byte of the job has gone out when the handshake ends.
        bool pinRefused = false;
        QObject::connect(reply, &QNetworkReply::encrypted, reply, [&secured, &pinRefused, reply, host] {
            if (EposCertificatePins::contradictsPin(host, reply->sslConfiguration().peerCertificate())) {
                logPinMismatch(host);
                // Set before abort(), which emits finished and may resume the coroutine that reads
                // this flag.
                pinRefused = true;
                reply->abort();
                return;
            }
            secured = true;
        });
        QTimer connectGuard;
        connectGuard.setSingleShot(true);
        // Does nothing once the handshake is through. The Waiter knows only the overall limit, so
        // this earlier one needs its own flag and wake-up.
        QObject::connect(&connectGuard, &QTimer::timeout, &connectGuard, [&] {
            if (!secured) {
                connectExpired = true;
                waiter.wakeNow();
            }
        });
        connectGuard.start(std::min(kEposConnectTimeout, timeout));
        while (!reply->isFinished() && !connectExpired && !waiter.expired())
            co_await waiter.next();
        connectGuard.stop();
        if (!reply->isFinished()) {
            reply->abort();
            plog(QStringLiteral("ePOS-Print timeout: ")
                 + (connectExpired ? QStringLiteral("no connection to ") + host + QStringLiteral(" within ")
                                         + seconds(std::min(kEposConnectTimeout, timeout)) + QLatin1Char('s')
                                   : QStringLiteral("no complete answer within ") + seconds(timeout * 3) + QLatin1Char('s')));
            co_return false;
        }

        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Comes before the status test, because an aborted reply carries OperationCanceledError
        // and would be logged as a time-out below.
        if (pinRefused) {
            plog(QStringLiteral("ePOS-Print error: Zertifikat des Druckers abgelehnt"));
            co_return false;
        }
        // No HTTP status means that no answer arrived, for example after a refused connection, a
        // failed handshake or a time-out. A 404 does have a status and goes on to the last branch.
        if (!statusAttribute.isValid()) {
            // Qt's own transfer time-out cancels the reply.
            const bool isTimeout = reply->error() == QNetworkReply::TimeoutError
                                   || reply->error() == QNetworkReply::OperationCanceledError;
            plog((isTimeout ? QStringLiteral("ePOS-Print timeout: ") : QStringLiteral("ePOS-Print error: ")) + reply->errorString());
            co_return false;
        }
        const int status = statusAttribute.toInt();
        const QByteArray raw = reply->readAll();
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(raw);
        if (decoder.hasError()) {
            plog(QStringLiteral("ePOS-Print error: the printer's answer is not valid UTF-8"));
            co_return false;
        }

        if (status == 200) {
            static const QRegularExpression successAttr(QStringLiteral(R"re(success="(true|false)")re"));
            static const QRegularExpression codeAttr(QStringLiteral(R"re(code="([^"]*)")re"));
            const auto success = successAttr.match(text);
            const auto code = codeAttr.match(text);
            // The HTTP status alone is not enough: a 200 with success="false", or without the
            // attribute, is a refusal and is logged with the printer's code, or "null" when it
            // sent none.
            if (success.hasMatch() && success.captured(1) == QLatin1String("true")) {
                plog(QStringLiteral("ePOS-Print accepted by printer"));
                co_return true;
            }
            plog(QStringLiteral("ePOS-Print rejected: code=") + (code.hasMatch() ? code.captured(1) : QStringLiteral("null"))
                 + QStringLiteral(" body=") + logExcerpt(text));
            co_return false;
        }
        plog(QStringLiteral("ePOS-Print HTTP ") + QString::number(status) + QStringLiteral(": ") + logExcerpt(text.left(200)));
        co_return false;
    } catch (const std::exception& e) {
        plog(QStringLiteral("ePOS-Print error: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

}  // namespace vpos::printing
