#pragma once
// Single requests of the "plain" HTTP client: the services that use it build
// the address from their base address, pass ApiClient::authHeaders() and check
// the status themselves. A status never fails a request; a connection that
// cannot be made raises SocketException, one that breaks off after the
// request went out ConnectionBrokenException (the server may have acted on
// it). Every request has the back-end client's limits (connection made
// within 30 s, the whole answer in within 30 s of sending, whatever the
// server trickles); a service may set a tighter limit for the whole
// exchange. A limit that runs out raises TimeoutException.
#include "core/error/exceptions.h"
#include "core/json/json.h"
#include "core/network/api_client.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace vpos {

// The connection of a plain request broke off after the request went out
// (closed or reset without a complete answer): the server may have acted on
// it. A SocketException all the same for whoever does not care.
class ConnectionBrokenException : public SocketException {
public:
    explicit ConnectionBrokenException(const QString& message) : SocketException(message) {}
};

struct PlainResponse {
    int statusCode = 0;
    QByteArray body;
    QString contentType;

    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
    // The body as JSON; throws json::FormatError when it is not.
    json::Value json() const { return json::parse(body); }
    QString text() const { return QString::fromUtf8(body); }
};

class PlainHttp {
public:
    PlainHttp() = delete;

    static QCoro::Task<PlainResponse> get(QUrl url, HeaderList headers,
                                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    static QCoro::Task<PlainResponse> post(QUrl url, HeaderList headers, QByteArray body,
                                           std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    static QCoro::Task<PlainResponse> put(QUrl url, HeaderList headers, QByteArray body,
                                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    static QCoro::Task<PlainResponse> del(QUrl url, HeaderList headers,
                                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    static QCoro::Task<PlainResponse> send(QByteArray method, QUrl url, HeaderList headers, QByteArray body,
                                           std::optional<std::chrono::milliseconds> timeout);
};

}  // namespace vpos
