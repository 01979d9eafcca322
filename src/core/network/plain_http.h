#pragma once
// Single requests of the "plain" HTTP client: the services that use it build
// the address from their base address, pass ApiClient::authHeaders() and check
// the status themselves. A status never fails a request; a connection that
// fails raises SocketException, a request slower than the service's own
// limit TimeoutException. Without a limit there is no time-out.
#include "core/json/json.h"
#include "core/network/api_client.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace vpos {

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
