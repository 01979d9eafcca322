#pragma once
// A small scriptable HTTP server on 127.0.0.1 for the fake back end of the
// tests and for the demo back end. Every request is recorded and dispatched
// to the first route whose method and path pattern match; a route answers at
// once or after a delay, or misbehaves on purpose (drops the connection,
// sends a malformed answer).
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHttpServer;

namespace vpos::backend {

using Json = nlohmann::ordered_json;

struct Request {
    QByteArray method;                          // "GET", "POST", "PUT", "DELETE", ...
    QString path;                               // decoded path, without query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers;      // names in lower case
    QByteArray body;
    QHash<QString, QString> params;             // ":name" segments of the matched pattern
    bool authorized = false;                    // carried the expected bearer token

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QString queryValue(const QString& key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
    // The body as JSON; none when it is not valid JSON.
    std::optional<Json> json() const;
};

struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;                 // answer after this long
    bool dropConnection = false;     // close the connection without an answer
    bool never = false;              // keep the connection open and never answer
    QByteArray rawAnswer;            // when set: written to the socket as it is, then closed
    int trickleMs = 0;               // send the answer one byte at a time, this far apart
    // A chunked answer of JSON spaces that never ends; the bytes written so
    // far are counted in `streamed` when it is set.
    bool endlessChunked = false;
    std::shared_ptr<qint64> streamed;

    static Response json(const Json& value, int status = 200);
    static Response text(const QByteArray& text, int status = 200, QByteArray contentType = "text/plain");
    static Response error(int status, const QString& message);   // {"error": message}
    static Response empty(int status = 204);
    // A server that is slow on purpose.
    static Response trickling(const QByteArray& body, int msPerByte);
    static Response endless(std::shared_ptr<qint64> streamed = nullptr);
};

using Handler = std::function<Response(const Request&)>;

class HttpServer : public QObject {
    Q_OBJECT
public:
    // expectedToken: requests must carry "Authorization: Bearer <token>";
    // an empty token turns the check off.
    explicit HttpServer(QByteArray expectedToken = {}, QObject* parent = nullptr);
    ~HttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns false on failure.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;     // "http://127.0.0.1:<port>"

    // Pattern: a path with ":name" segments; a final "*" matches any rest.
    // A later route with the same method and pattern replaces the earlier.
    // Public routes answer without the token check.
    void route(const QByteArray& method, const QString& pattern, Handler handler, bool isPublic = false);
    void route(const QByteArray& method, const QString& pattern, Response fixed, bool isPublic = false);
    void removeRoutes();

    const std::vector<Request>& requests() const { return m_requests; }
    std::vector<Request> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }

    const QByteArray& expectedToken() const { return m_token; }

Q_SIGNALS:
    void requestReceived(const QString& method, const QString& path);

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        bool prefix = false;
        bool isPublic = false;
        Handler handler;
    };
    static bool match(const Route& route, const QString& path, QHash<QString, QString>* params);

    QByteArray m_token;
    quint16 m_port = 0;
    std::unique_ptr<QHttpServer> m_server;
    std::vector<Route> m_routes;
    std::vector<Request> m_requests;
};

}  // namespace vpos::backend
