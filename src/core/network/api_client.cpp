/*
 * Builds requests to the configured server, awaits the transport and turns its outcome into an
 * ApiResponse or an ApiError. The get, post and del calls only prepare their arguments; send()
 * does the work for them, from address and headers to decoding and error mapping. The decoding
 * step is shared with decodeSuccessBody(), so a body fetched as raw bytes can be decoded later, on
 * another thread, by the same rules. The only state a client keeps is the base address it used
 * last.
 */
#include "core/network/api_client.h"
#include "core/network/api_read.h"

#include "core/config/api_config.h"
#include "core/json/json_writer.h"
#include "core/network/http_transport.h"
#include "core/platform/platform.h"

namespace vpos {

const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider(
    [](state::Ref&) { return std::make_shared<ApiClient>(); }, "apiClientProvider");

QString encodeQueryComponent(const QString& text)
{
    // Escaping works on UTF-8 bytes, so one character may give several escapes: "ü" is C3 BC and
    // becomes "%C3%BC".
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : utf8) {
        // Where char is signed, bytes from 0x80 up would be negative: they would miss the 0x7F
        // test and index outside the hex table.
        const auto c = static_cast<unsigned char>(ch);
        const bool escape = c <= 0x20 || c >= 0x7F || c == '&' || c == '#' || c == '+' || c == '=' || c == '%' ||
                            c == '?' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
                            c == '{' || c == '|' || c == '}';
        if (escape) {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        } else {
            out += QLatin1Char(char(c));
        }
    }
    return out;
}

QString encodeQuery(const QueryParameters& query)
{
    QString out;
    for (const auto& [key, value] : query) {
        // Even a pair of empty texts leaves "=" behind, so an empty result here means the first
        // pair.
        if (!out.isEmpty())
            out += QLatin1Char('&');
        out += encodeQueryComponent(key) + QLatin1Char('=') + encodeQueryComponent(value);
    }
    return out;
}

QUrl backendUrl(const QString& base, const QString& path, const QueryParameters& query)
{
    QString text = base + path;
    // With the pair a=1, "/x" becomes "/x?a=1" and "/x?b=2" becomes "/x?b=2&a=1".
    if (!query.isEmpty())
        text += (path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + encodeQuery(query);
    QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    // A base without a scheme can still parse: "localhost:8080" yields the scheme "localhost".
    // Such an address is turned into an invalid one, which send() reports.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QUrl();
    return url;
}

HeaderList ApiClient::authHeaders()
{
    HeaderList headers{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    // Without a token the request still goes out, just without "Authorization".
    if (const auto token = platform::accessToken().token())
        headers.append({"Authorization", "Bearer " + token->toLatin1()});
    return headers;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, QueryParameters query, RequestOptions options)
{
    return send("GET", std::move(path), std::move(query), {}, options);
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, std::optional<json::Object> data)
{
    return send("POST", std::move(path), {}, data ? json::dump(*data) : QByteArray(), {});
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, MultipartForm form)
{
    MultipartForm::Encoded encoded = form.encode();
    // Body and content type must come from the same encode() call: the boundary named in the type
    // is the one that separates the parts.
    return send("POST", std::move(path), {}, std::move(encoded.body), {}, std::move(encoded.contentType));
}

QCoro::Task<ApiResponse> ApiClient::del(QString path)
{
    return send("DELETE", std::move(path), {}, {}, {});
}

namespace {

ApiResponse decode(int status, const QByteArray& body, const QString& contentType, bool raw)
{
    ApiResponse r;
    r.statusCode = status;
    r.bytes = body;
    r.contentType = contentType;
    // Raw bodies leave before any parsing, so data stays null and no FormatError can arise.
    if (raw)
        return r;
    if (isJsonContentType(contentType)) {
        if (!body.trimmed().isEmpty())
            r.data = json::parse(body);
    } else {
        json::Object text = QString::fromUtf8(body);  // faulty bytes become U+FFFD
        r.data = json::Value::fromObject(text);
    }
    return r;
}

}  // namespace

json::Value decodeSuccessBody(const QByteArray& body, const QString& contentType)
{
    try {
        // The 200 is only a filler; decode() stores the status without acting on it, and only data
        // is kept.
        return decode(200, body, contentType, false).data;
    } catch (const json::FormatError& e) {
        throw ApiError(ApiErrorKind::Unknown, e.message());
    }
}

// The parameters are taken by value so that they live in the coroutine frame and outlast the
// caller's arguments during the wait.
QCoro::Task<ApiResponse> ApiClient::send(QByteArray method, QString path, QueryParameters query, QByteArray body,
                                         RequestOptions options, QByteArray contentType)
{
    // The client follows the configured server: a change of server reaches
    // the very next request.
    const QString base = ApiConfig::baseUrl();
    // Recorded before the checks below, so baseAddress() also reflects a request that fails on
    // them.
    if (!m_baseAddress || *m_baseAddress != base)
        m_baseAddress = base;
    if (base.isEmpty())
        throw ApiError(ApiErrorKind::ConnectionError, QStringLiteral("Kein Server konfiguriert"));

    HttpRequest request;
    request.method = method;
    request.url = backendUrl(base, path, query);
    if (!request.url.isValid())
        throw ApiError(ApiErrorKind::Unknown, QStringLiteral("Ungültige Adresse: ") + base + path);
    request.headers = authHeaders();
    if (!contentType.isEmpty()) {
        // Replaces the JSON type in place; the list keeps a single "Content-Type" entry.
        for (auto& [name, value] : request.headers)
            if (name == "Content-Type")
                value = contentType;
    }
    request.body = std::move(body);
    // The connect limit runs until the request is sent or an answer begins; then the receive limit
    // starts for the whole answer. Together a request can take close to 60 s.
    request.connectTimeout = kConnectTimeout;
    request.receiveTimeout = kReceiveTimeout;

    // Nothing of `this` is used after the wait: the client may be gone by then.
    const HttpResult result = co_await sendHttp(std::move(request));

    using O = HttpResult::Outcome;
    switch (result.outcome) {
    case O::Answered: {
        ApiResponse response;
        try {
            response = decode(result.status, result.body, result.contentType, options.rawBytes);
        } catch (const json::FormatError& e) {
            // Broken JSON makes a 2xx answer a failure. For other statuses the status matters
            // more: a 502 labelled JSON but holding HTML is decoded again as text, which cannot
            // fail to parse, and still ends as BadResponse. Its contentType then reads
            // "text/plain".
            if (result.status >= 200 && result.status < 300)
                throw ApiError(ApiErrorKind::Unknown, e.message());
            response = decode(result.status, result.body, QStringLiteral("text/plain"), false);
        }
        if (result.status >= 200 && result.status < 300)
            co_return response;
        const QString status = QString::number(result.status);
        // Redirects arrive here as well, because the transport follows none; 302 gets the first
        // text, 404 the second.
        throw ApiError(ApiErrorKind::BadResponse,
                       result.status >= 300 && result.status < 400
                           ? QStringLiteral("Der Server leitete die Anfrage weiter (Status ") + status
                                 + QStringLiteral("); Weiterleitungen werden nicht befolgt")
                           : QStringLiteral("Der Server antwortete mit Status ") + status,
                       std::move(response));
    }
    case O::ConnectTimeout:
        // The 30 s in this text and the next repeat kConnectTimeout and kReceiveTimeout and must
        // change with them.
        throw ApiError(ApiErrorKind::ConnectionTimeout, QStringLiteral("Verbindungsaufbau dauerte länger als 30 s"));
    case O::ReceiveTimeout:
    case O::TotalTimeout:
        throw ApiError(ApiErrorKind::ReceiveTimeout, QStringLiteral("Antwort dauerte länger als 30 s"));
    case O::TooLarge:
        throw ApiError::answerTooLarge(result.errorText);
    case O::Cancelled:
        throw ApiError(ApiErrorKind::Cancelled, QStringLiteral("Anfrage abgebrochen"));
    case O::CertificateError:
        throw ApiError(ApiErrorKind::BadCertificate, result.errorText);
    case O::ConnectFailed:
        throw ApiError(ApiErrorKind::ConnectionError, result.errorText, std::nullopt, true, result.errorText);
    // The server may already have received the request when the connection broke, unlike after a
    // failed connect. The kind therefore differs, while the socket flag is set for both.
    case O::ConnectionBroken:
        throw ApiError(ApiErrorKind::Unknown, result.errorText, std::nullopt, true, result.errorText);
    case O::Other:
        break;
    }
    // Reached by Other and by an outcome the switch does not list, so the coroutine cannot end
    // without a result.
    throw ApiError(ApiErrorKind::Unknown, result.errorText);
}

}  // namespace vpos
