#include "core/network/http_transport.h"

#include "core/json/json.h"
#include "core/json/parse_buffers.h"
#include "core/json/read_off_thread.h"
#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoroSignal>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace vpos {

QNetworkAccessManager& networkAccessManager()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        // A redirect would carry the access token, a cart or a password to
        // wherever the answer points, and turn a POST into a GET.
        nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        // Qt runs the manager's connections on a thread of its own, which must end
        // while the application object still exists: as one of its children the
        // manager went only after Qt had let go of it, and a socket event arriving
        // on that thread in that moment crashed the till on its way out.
        qAddPostRoutine([] { delete nam.data(); });
    }
    return *nam;
}

QString answerTooLargeText(qint64 limit)
{
    return QStringLiteral("Die Antwort des Servers ist zu groß (mehr als %1 MB)").arg(limit / (1024 * 1024));
}

bool isJsonContentType(const QString& contentType)
{
    const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mime == QLatin1String("application/json") || mime == QLatin1String("text/json") ||
           (mime.startsWith(QLatin1String("application/")) && mime.endsWith(QLatin1String("+json")));
}

namespace {

// Watches one reply and aborts it when a time-out runs out or the answer
// grows beyond its limit.
class ReplyWatch : public QObject {
public:
    ReplyWatch(QNetworkReply* reply, const HttpRequest& request, platform::Clock& clock)
        : m_reply(reply), m_maxAnswerBytes(request.maxAnswerBytes)
    {
        if (request.connectTimeout)
            m_connect = arm(clock, *request.connectTimeout, HttpResult::Outcome::ConnectTimeout);
        if (request.totalTimeout)
            arm(clock, *request.totalTimeout, HttpResult::Outcome::TotalTimeout);
        if (request.receiveTimeout) {
            m_receiveLimit = *request.receiveTimeout;
            m_receive = clock.createTimer(this);
            m_receive->setSingleShot(true);
            connect(m_receive, &platform::Timer::timeout, this, [this] { expire(HttpResult::Outcome::ReceiveTimeout); });
        }
        // The request is on its way: from now on the whole answer has the
        // receive limit. An answer that comes before the request is all out
        // counts the same.
        connect(reply, &QNetworkReply::requestSent, this, [this] { startReceiving(); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            startReceiving();
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > m_maxAnswerBytes)
                expire(HttpResult::Outcome::TooLarge);
            // An answer of known length is taken into one block of its size,
            // with the room behind it that the JSON parser reads into, so it
            // is neither grown piece by piece nor copied again to be parsed.
            else if (length.isValid() && length.toLongLong() > 0 && m_body.isEmpty()) {
                m_body.reserve(length.toLongLong() + json::kParsePadding);
                // While a large JSON answer arrives, the thread that reads
                // answers readies the buffers of its parse.
                if (length.toLongLong() >= kPrepareParseBytes &&
                    isJsonContentType(m_reply->header(QNetworkRequest::ContentTypeHeader).toString()))
                    json::readerPool()->start([bytes = std::size_t(length.toLongLong())] { json::prepareParse(bytes); });
            }
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64, qint64 total) {
            startReceiving();
            if (total > m_maxAnswerBytes)
                expire(HttpResult::Outcome::TooLarge);
        });
        // The body is taken as it arrives and counted here, whatever its
        // transfer encoding: a chunked answer announces no length. With a
        // small read buffer the network layer stops reading from the socket
        // until the till has taken what it holds, so an endless answer never
        // piles up in memory ahead of this count.
        reply->setReadBufferSize(kReadChunkBytes);
        connect(reply, &QNetworkReply::readyRead, this, [this] { drain(); });
    }

    std::optional<HttpResult::Outcome> expired() const { return m_expired; }

    // Everything received so far, the rest of the reply included.
    QByteArray takeBody()
    {
        drain();
        return std::move(m_body);
    }

    void drain()
    {
        if (!m_reply || m_expired)
            return;
        startReceiving();
        // Straight into the body (its block is reserved for an answer of
        // known length), not through a copy of each piece.
        if (const qint64 available = m_reply->bytesAvailable(); available > 0) {
            const qsizetype had = m_body.size();
            m_body.resize(had + qsizetype(available));
            const qint64 read = m_reply->read(m_body.data() + had, available);
            m_body.resize(had + qsizetype(std::max<qint64>(read, 0)));
        }
        if (m_body.size() > m_maxAnswerBytes) {
            m_body.clear();
            m_body.squeeze();
            expire(HttpResult::Outcome::TooLarge);
        }
    }

private:
    platform::Timer* arm(platform::Clock& clock, platform::milliseconds limit, HttpResult::Outcome outcome)
    {
        platform::Timer* t = clock.createTimer(this);
        t->setSingleShot(true);
        connect(t, &platform::Timer::timeout, this, [this, outcome] { expire(outcome); });
        t->start(limit);
        return t;
    }
    void startReceiving()
    {
        if (m_receiving || m_expired)
            return;
        m_receiving = true;
        if (m_connect)
            m_connect->stop();
        if (m_receive)
            m_receive->start(m_receiveLimit);
    }
    void expire(HttpResult::Outcome outcome)
    {
        if (m_expired || !m_reply || m_reply->isFinished())
            return;
        m_expired = outcome;
        m_reply->abort();
    }

    QPointer<QNetworkReply> m_reply;
    static constexpr qint64 kReadChunkBytes = 256 * 1024;
    // The answers whose parse buffers are readied ahead: below this size
    // their pages are few.
    static constexpr qint64 kPrepareParseBytes = 64 * 1024;

    qint64 m_maxAnswerBytes;
    QByteArray m_body;
    platform::Timer* m_connect = nullptr;
    platform::Timer* m_receive = nullptr;
    platform::milliseconds m_receiveLimit{0};
    bool m_receiving = false;
    std::optional<HttpResult::Outcome> m_expired;
};

// The body of a request as a device that Qt's HTTP layer can read once. When
// a server closes the connection without an answer, that layer sends the
// request again by itself, and to do so it rewinds the body. This device
// refuses the rewind, so the reply ends with QNetworkReply::ContentReSendError
// instead of a second checkout on the server.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray body) : m_body(std::move(body)) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_body.size() - m_position; }
    qint64 size() const override { return m_body.size(); }
    // Qt rewinds only to send the request again. Before a byte of the body
    // went out the server cannot have acted on it; a request without a body
    // gives no such sign and is never sent again.
    bool reset() override { return m_position == 0 && !m_body.isEmpty(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_body.size() - m_position);
        if (n <= 0)
            return m_position >= m_body.size() ? -1 : 0;
        std::memcpy(data, m_body.constData() + m_position, size_t(n));
        m_position += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_body;
    qint64 m_position = 0;
};

struct ReplyDeleter {
    void operator()(QNetworkReply* r) const
    {
        if (r) {
            if (!r->isFinished())
                r->abort();
            r->deleteLater();
        }
    }
};

HttpResult::Outcome failureOutcome(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpResult::Outcome::ConnectFailed;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ContentReSendError:   // closed without an answer; not sent again
        return HttpResult::Outcome::ConnectionBroken;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpResult::Outcome::CertificateError;
    case QNetworkReply::OperationCanceledError:
        return HttpResult::Outcome::Cancelled;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpResult::Outcome::ReceiveTimeout;
    default:
        return HttpResult::Outcome::Other;
    }
}

int g_inFlight = 0;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_idleWaiters;

void callIdleWaiters()
{
    auto waiters = std::move(g_idleWaiters);
    g_idleWaiters.clear();
    for (auto& [context, then] : waiters) {
        if (context)
            QMetaObject::invokeMethod(context.data(), std::move(then), Qt::QueuedConnection);
    }
}

// Counts one exchange from its start until its coroutine ends.
struct InFlight {
    InFlight() { ++g_inFlight; }
    ~InFlight()
    {
        if (--g_inFlight == 0 && !g_idleWaiters.empty())
            callIdleWaiters();
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

}  // namespace

int httpExchangesInFlight() { return g_inFlight; }

void whenHttpIdle(QObject* context, std::function<void()> then)
{
    g_idleWaiters.emplace_back(context, std::move(then));
    if (g_inFlight == 0)
        callIdleWaiters();
}

QCoro::Task<HttpResult> sendHttp(HttpRequest request)
{
    const InFlight inFlight;
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkAccessManager& nam = networkAccessManager();
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply;
    if (request.method == "GET" && request.body.isEmpty()) {
        reply.reset(nam.get(req));
    } else {
        // Read by Qt straight from the device (no copy it could send again).
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        req.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        auto* body = new OneShotBody(std::move(request.body));
        reply.reset(nam.sendCustomRequest(req, request.method, body));
        body->setParent(reply.get());
    }

    ReplyWatch watch(reply.get(), request, platform::clock());
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.body = watch.takeBody();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (auto expired = watch.expired()) {
        result.outcome = *expired;
        result.errorText = *expired == HttpResult::Outcome::TooLarge ? answerTooLargeText(request.maxAnswerBytes)
                                                                     : reply->errorString();
        if (*expired == HttpResult::Outcome::TooLarge)
            result.body.clear();
        co_return result;
    }
    // An HTTP answer, unless the connection broke down while it arrived.
    const int code = int(reply->error());
    const bool transportFailed = code > 0 && code < 200;
    if (status.isValid() && !transportFailed) {
        result.outcome = HttpResult::Outcome::Answered;
        result.status = status.toInt();
        co_return result;
    }
    result.outcome = failureOutcome(reply->error());
    result.errorText = reply->errorString();
    co_return result;
}

}  // namespace vpos
