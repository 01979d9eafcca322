#include "http_server.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace vpos::backend {

std::optional<Json> Request::json() const
{
    // Not only malformed text: a number beyond a double (2e308) is refused
    // by the reader with an error of its own. Either is no JSON body.
    try {
        return Json::parse(body.constData(), body.constData() + body.size());
    } catch (const Json::exception&) {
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

Response Response::trickling(const QByteArray& body, int msPerByte)
{
    Response r = text(body, 200, "application/json");
    r.trickleMs = msPerByte;
    return r;
}

Response Response::endless(std::shared_ptr<qint64> streamed)
{
    Response r;
    r.endlessChunked = true;
    r.streamed = std::move(streamed);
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

// The HTTP version of the request read last on a connection, which the Qt
// HTTP server of this Qt version does not tell: the server below peeks at
// each connection's bytes before the HTTP server reads them.
const char* const kHttp10Property = "vposHttp10";
const char* const kPartialLineProperty = "vposPartialLine";

void noteRequestLines(QTcpSocket* socket)
{
    static const QRegularExpression requestLine(QStringLiteral("^[A-Z]+ \\S+ HTTP/1\\.([0-9])\\r?$"));
    QByteArray bytes = socket->property(kPartialLineProperty).toByteArray() + socket->peek(socket->bytesAvailable());
    const qsizetype lastBreak = bytes.lastIndexOf('\n');
    // A line that is not complete yet is looked at with the next bytes (a
    // request line is short; a long unfinished body line is not kept).
    const QByteArray rest = lastBreak < 0 ? bytes : bytes.mid(lastBreak + 1);
    socket->setProperty(kPartialLineProperty, rest.size() <= 2048 ? rest : QByteArray());
    if (lastBreak < 0)
        return;
    for (const QByteArray& line : bytes.left(lastBreak).split('\n')) {
        const auto match = requestLine.match(QString::fromLatin1(line));
        if (match.hasMatch())
            socket->setProperty(kHttp10Property, match.captured(1) == QLatin1String("0"));
    }
}

class PeekingTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Connected before the HTTP server's own handler, so it runs first.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { noteRequestLines(socket); });
        addPendingConnection(socket);
    }
};

bool hasToken(const QByteArray& headerValue, const char* token)
{
    for (const QByteArray& part : headerValue.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Whether the connection ends with this answer: the client asked for it
// ("Connection: close"), or it speaks HTTP/1.0 and did not ask to keep it.
bool closesAfterAnswer(const Request& r, const QTcpSocket* socket)
{
    const QByteArray connection = r.header("connection");
    if (hasToken(connection, "close"))
        return true;
    const bool http10 = socket && socket->property(kHttp10Property).toBool();
    return http10 && !hasToken(connection, "keep-alive");
}

// Writes `body` one byte per `ms`, for as long as the client listens.
void trickle(QTcpSocket* socket, const QByteArray& body, int ms, bool close)
{
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent, close] {
        if (*sent >= body.size()) {
            timer->stop();
            if (close)
                socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(ms);
}

// Keeps about a megabyte of chunks in the socket's buffer, as fast as the
// client reads them, until the client goes.
void streamEndlessly(QTcpSocket* socket, std::shared_ptr<qint64> streamed)
{
    static const QByteArray chunk = [] {
        const QByteArray spaces(64 * 1024, ' ');
        return QByteArray::number(spaces.size(), 16) + "\r\n" + spaces + "\r\n";
    }();
    auto fill = [socket, streamed] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024) {
            socket->write(chunk);
            *streamed += chunk.size();
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, fill);
    fill();
}

// Writes the answer by hand: the responder of this Qt version knows only its
// own list of status codes, and tests need any code.
void writeAnswer(QTcpSocket* socket, const Response& r, bool close)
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
    if (r.endlessChunked) {
        head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        socket->write(head);
        streamEndlessly(socket, r.streamed ? r.streamed : std::make_shared<qint64>(0));
        return;
    }
    head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (r.trickleMs > 0) {
        socket->write(head);
        trickle(socket, r.body, r.trickleMs, close);
        return;
    }
    socket->write(head + r.body);
    if (close)
        socket->disconnectFromHost();   // once everything written is out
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
            if (!it->isPublic && !r.authorized) {
                answer = Response::error(401, QStringLiteral("Unauthorized"));
            } else {
                // A request a handler cannot cope with is the client's
                // problem to hear about, never the end of the server.
                try {
                    answer = it->handler(r);
                } catch (const std::exception& e) {
                    answer = Response::error(500, QStringLiteral("Interner Fehler: ") + QString::fromUtf8(e.what()));
                }
            }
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
        const bool close = closesAfterAnswer(r, socket);
        auto send = [socket, answer, keep, close]() mutable { writeAnswer(socket, answer, close); };
        if (answer.delayMs > 0)
            QTimer::singleShot(answer.delayMs, this, send);
        else
            send();
    });
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(quint16 port)
{
    auto* tcp = new PeekingTcpServer(this);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        delete tcp;
        return false;
    }
    m_port = tcp->serverPort();
    m_server->bind(tcp);
    return true;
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
