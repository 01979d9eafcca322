#include "core/network/plain_http.h"

#include "core/error/exceptions.h"
#include "core/network/http_transport.h"

namespace vpos {

QCoro::Task<PlainResponse> PlainHttp::get(QUrl url, HeaderList headers, std::optional<std::chrono::milliseconds> timeout)
{
    return send("GET", std::move(url), std::move(headers), {}, timeout);
}

QCoro::Task<PlainResponse> PlainHttp::post(QUrl url, HeaderList headers, QByteArray body,
                                           std::optional<std::chrono::milliseconds> timeout)
{
    return send("POST", std::move(url), std::move(headers), std::move(body), timeout);
}

QCoro::Task<PlainResponse> PlainHttp::put(QUrl url, HeaderList headers, QByteArray body,
                                          std::optional<std::chrono::milliseconds> timeout)
{
    return send("PUT", std::move(url), std::move(headers), std::move(body), timeout);
}

QCoro::Task<PlainResponse> PlainHttp::del(QUrl url, HeaderList headers, std::optional<std::chrono::milliseconds> timeout)
{
    return send("DELETE", std::move(url), std::move(headers), {}, timeout);
}

QCoro::Task<PlainResponse> PlainHttp::send(QByteArray method, QUrl url, HeaderList headers, QByteArray body,
                                           std::optional<std::chrono::milliseconds> timeout)
{
    if (!url.isValid() || url.host().isEmpty())
        throw SocketException(QStringLiteral("Ungültige Serveradresse"));
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.totalTimeout = timeout;
    const HttpResult result = co_await sendHttp(std::move(request));

    using O = HttpResult::Outcome;
    switch (result.outcome) {
    case O::Answered:
        co_return PlainResponse{result.status, result.body, result.contentType};
    case O::TotalTimeout:
    case O::ConnectTimeout:
    case O::ReceiveTimeout:
        throw TimeoutException(QStringLiteral("Zeitüberschreitung nach ") +
                               QString::number(timeout ? timeout->count() / 1000 : 0) + QStringLiteral(" s"));
    case O::TooLarge:
        throw ServiceException(result.errorText);
    default:
        throw SocketException(result.errorText.isEmpty() ? QStringLiteral("Verbindung fehlgeschlagen") : result.errorText);
    }
}

}  // namespace vpos
