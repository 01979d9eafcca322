#include "core/network/http_transport.h"

#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoroSignal>

#include <memory>

namespace vpos {

QNetworkAccessManager& networkAccessManager()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *nam;
}

bool isJsonContentType(const QString& contentType)
{
    const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mime == QLatin1String("application/json") || mime == QLatin1String("text/json") ||
           (mime.startsWith(QLatin1String("application/")) && mime.endsWith(QLatin1String("+json")));
}

namespace {

// Watches one reply and aborts it when a time-out runs out.
class ReplyWatch : public QObject {
public:
    ReplyWatch(QNetworkReply* reply, const HttpRequest& request, platform::Clock& clock) : m_reply(reply)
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
        // The request is on its way: from now on only the answer's pauses count.
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            if (m_connect)
                m_connect->stop();
            restartReceive();
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { restartReceive(); });
        connect(reply, &QNetworkReply::downloadProgress, this, [this] { restartReceive(); });
    }

    std::optional<HttpResult::Outcome> expired() const { return m_expired; }

private:
    platform::Timer* arm(platform::Clock& clock, platform::milliseconds limit, HttpResult::Outcome outcome)
    {
        platform::Timer* t = clock.createTimer(this);
        t->setSingleShot(true);
        connect(t, &platform::Timer::timeout, this, [this, outcome] { expire(outcome); });
        t->start(limit);
        return t;
    }
    void restartReceive()
    {
        if (m_receive && !m_expired)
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
    platform::Timer* m_connect = nullptr;
    platform::Timer* m_receive = nullptr;
    platform::milliseconds m_receiveLimit{0};
    std::optional<HttpResult::Outcome> m_expired;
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

}  // namespace

QCoro::Task<HttpResult> sendHttp(HttpRequest request)
{
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkAccessManager& nam = networkAccessManager();
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply;
    if (request.method == "GET")
        reply.reset(nam.get(req));
    else if (request.method == "DELETE" && request.body.isEmpty())
        reply.reset(nam.deleteResource(req));
    else
        reply.reset(nam.sendCustomRequest(req, request.method, request.body));

    ReplyWatch watch(reply.get(), request, platform::clock());
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.body = reply->readAll();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (auto expired = watch.expired()) {
        result.outcome = *expired;
        result.errorText = reply->errorString();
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
