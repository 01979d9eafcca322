#include "http_server.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace vpos::backend {

std::optional<Json> Request::json() const
{
    try {
        return Json::parse(body.constData(), body.constData() + body.size());
    } catch (const Json::parse_error&) {
        return std::nullopt;
    }
}

Response Response::json(const Json& value, int status)
{
    Response r;
    r.status = status;
    r.body = QByteArray::fromStdString(value.dump());
    return r;
}

Response Response::text(const QByteArray& text, int status, QByteArray contentType)
{
    Response r;
    r.status = status;
    r.body = text;
    r.contentType = std::move(contentType);
    return r;
}

Response Response::error(int status, const QString& message)
{
    return json(Json{{"error", message.toStdString()}}, status);
}

Response Response::empty(int status)
{
    Response r;
    r.status = status;
    r.contentType.clear();
    return r;
}

namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Writes the answer by hand: the responder of this Qt version knows only its
// own list of status codes, and tests need any code.
void writeAnswer(QTcpSocket* socket, const Response& r)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (r.dropConnection) {
        socket->abort();
        return;
    }
    if (!r.rawAnswer.isEmpty()) {
        socket->write(r.rawAnswer);
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    if (!r.contentType.isEmpty())
        head += "Content-Type: " + r.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head + r.body);
}

}  // namespace

HttpServer::HttpServer(QByteArray expectedToken, QObject* parent)
    : QObject(parent), m_token(std::move(expectedToken)), m_server(std::make_unique<QHttpServer>())
{
    m_server->setMissingHandler([this](const QHttpServerRequest& req, QHttpServerResponder&& responder) {
        Request r;
        r.method = methodName(req.method());
        r.path = req.url().path(QUrl::FullyDecoded);
        r.query = req.query();
        for (const auto& [name, value] : req.headers())
            r.headers.insert(name.toLower(), value);
        r.body = req.body();
        r.authorized = m_token.isEmpty() || r.header("authorization") == "Bearer " + m_token;

        Response answer = Response::error(404, QStringLiteral("Not found: ") + r.path);
        for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
            QHash<QString, QString> params;
            if (it->method != r.method || !match(*it, r.path, &params))
                continue;
            r.params = params;
            if (!it->isPublic && !r.authorized)
                answer = Response::error(401, QStringLiteral("Unauthorized"));
            else
                answer = it->handler(r);
            break;
        }
        m_requests.push_back(r);
        Q_EMIT requestReceived(QString::fromLatin1(r.method), r.path);

        QPointer<QTcpSocket> socket = responder.socket();
        // The responder would write its own answer when destroyed; keep it
        // alive until ours is out, then let it go without a second answer.
        auto keep = std::make_shared<QHttpServerResponder>(std::move(responder));
        if (answer.never) {
            QObject::connect(socket, &QObject::destroyed, this, [keep] {});
            return;
        }
        auto send = [socket, answer, keep]() mutable { writeAnswer(socket, answer); };
        if (answer.delayMs > 0)
            QTimer::singleShot(answer.delayMs, this, send);
        else
            send();
    });
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(quint16 port)
{
    m_port = m_server->listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

QString HttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_port);
}

void HttpServer::route(const QByteArray& method, const QString& pattern, Handler handler, bool isPublic)
{
    Route r;
    r.method = method;
    QString p = pattern;
    if (p.endsWith(QLatin1Char('*'))) {
        r.prefix = true;
        p.chop(1);
    }
    r.segments = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    r.isPublic = isPublic;
    r.handler = std::move(handler);
    std::erase_if(m_routes, [&](const Route& o) {
        return o.method == r.method && o.segments == r.segments && o.prefix == r.prefix;
    });
    m_routes.push_back(std::move(r));
}

void HttpServer::route(const QByteArray& method, const QString& pattern, Response fixed, bool isPublic)
{
    route(method, pattern, [fixed](const Request&) { return fixed; }, isPublic);
}

void HttpServer::removeRoutes() { m_routes.clear(); }

std::vector<Request> HttpServer::requestsTo(const QString& path) const
{
    std::vector<Request> out;
    for (const auto& r : m_requests)
        if (r.path == path)
            out.push_back(r);
    return out;
}

bool HttpServer::match(const Route& route, const QString& path, QHash<QString, QString>* params)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (route.prefix ? parts.size() < route.segments.size() : parts.size() != route.segments.size())
        return false;
    for (qsizetype i = 0; i < route.segments.size(); ++i) {
        const QString& seg = route.segments[i];
        if (seg.startsWith(QLatin1Char(':')))
            params->insert(seg.mid(1), parts[i]);
        else if (seg != parts[i])
            return false;
    }
    return true;
}

}  // namespace vpos::backend
