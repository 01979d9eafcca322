/*
 * Turns one exchange of the shared transport into either a PlainResponse or an exception. The verb
 * methods only choose the HTTP method and forward to send(), which checks the address, fills an
 * HttpRequest, awaits sendHttp() and maps the outcome. Nothing is kept between calls, and nothing
 * is retried here.
 */
#include "core/network/plain_http.h"

#include "core/error/exceptions.h"
#include "core/network/http_transport.h"

namespace vpos {

// Not a coroutine itself: it hands back the task of send(), which takes its arguments by value, so
// they live in that coroutine's frame until it ends.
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
    // Refused before anything is sent. The exception is stored in the task and reaches the caller
    // at co_await, not at the call.
    if (!url.isValid() || url.host().isEmpty())
        throw SocketException(QStringLiteral("Ungültige Serveradresse"));
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    // The back-end client's limits hold for every request: a server that
    // never answers, or trickles its answer, cannot hold a load or a save
    // for ever. A service may set a tighter limit for the whole exchange.
    request.connectTimeout = ApiClient::kConnectTimeout;
    request.receiveTimeout = ApiClient::kReceiveTimeout;
    // Without a value, only the two limits above apply.
    request.totalTimeout = timeout;
    const HttpResult result = co_await sendHttp(std::move(request));

    using O = HttpResult::Outcome;
    // Whole seconds, rounded down: 30000 ms gives "30", 1500 ms gives "1".
    const auto seconds = [](std::chrono::milliseconds limit) { return QString::number(limit.count() / 1000); };
    switch (result.outcome) {
    case O::Answered:
        co_return PlainResponse{result.status, result.body, result.contentType};
    case O::TotalTimeout:
        throw TimeoutException(QStringLiteral("Zeitüberschreitung nach ") + seconds(timeout.value_or(std::chrono::milliseconds(0)))
                               + QStringLiteral(" s"));
    case O::ConnectTimeout:
        throw TimeoutException(QStringLiteral("Verbindungsaufbau dauerte länger als ") + seconds(ApiClient::kConnectTimeout)
                               + QStringLiteral(" s"));
    case O::ReceiveTimeout:
        throw TimeoutException(QStringLiteral("Antwort dauerte länger als ") + seconds(ApiClient::kReceiveTimeout)
                               + QStringLiteral(" s"));
    case O::TooLarge:
        throw ServiceException(result.errorText);
    case O::ConnectionBroken:
    // Other shares this case, so an unclassified failure also counts as possibly acted on. Callers
    // who care must catch ConnectionBrokenException before its base SocketException.
    case O::Other:
        // The request may have reached the server: only the answer is missing.
        throw ConnectionBrokenException(result.errorText.isEmpty() ? QStringLiteral("Verbindung abgebrochen") : result.errorText);
    // ConnectFailed, CertificateError and Cancelled end here, as would an outcome added to the
    // enum without its own case.
    default:
        throw SocketException(result.errorText.isEmpty() ? QStringLiteral("Verbindung fehlgeschlagen") : result.errorText);
    }
}

}  // namespace vpos
