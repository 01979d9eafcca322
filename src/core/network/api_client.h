#pragma once
// The till's one way to the back end. Every request goes to the server that
// is configured at the moment it is made (ApiConfig::baseUrl), carries the
// back-end access token, and fails with ApiError for anything but a 2xx
// answer. Nothing is retried.
#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/network/api_error.h"
#include "core/network/multipart_form.h"
#include "core/state/provider.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace vpos {

using QueryParameters = QList<QPair<QString, QString>>;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RequestOptions {
    bool rawBytes = false;  // keep the body as bytes, do not decode it
};

class ApiClient {
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{30000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{30000};

    ApiClient() = default;

    // `path` starts with "/" and may carry a query of its own; `query` is
    // appended after "?" (or "&" when the path has a query already).
    QCoro::Task<ApiResponse> get(QString path, QueryParameters query = {}, RequestOptions options = {});
    QCoro::Task<ApiResponse> post(QString path, std::optional<json::Object> data = std::nullopt);
    // A form upload: the form goes as multipart/form-data instead of JSON.
    QCoro::Task<ApiResponse> post(QString path, MultipartForm form);
    QCoro::Task<ApiResponse> del(QString path);

    // "Content-Type", "Accept" and "Authorization" for requests of the plain
    // client and for images loaded from the back end.
    static HeaderList authHeaders();

    // The base address the client works with; none before its first request.
    const std::optional<QString>& baseAddress() const { return m_baseAddress; }

private:
    QCoro::Task<ApiResponse> send(QByteArray method, QString path, QueryParameters query, QByteArray body,
                                  RequestOptions options, QByteArray contentType = {});
    std::optional<QString> m_baseAddress;
};

// The one shared client, created on first read and kept for the application's life.
extern const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider;

// Query texts are escaped only where a character would change the request
// ('&', '#', '+', '=', '%', '?', blanks, control characters) or is not ASCII;
// ids such as "/seat/12" go out as they are.
QString encodeQueryComponent(const QString& text);
// "a=1&b=2" from the pairs, each side encoded.
QString encodeQuery(const QueryParameters& query);
// The address of `path` (with `query`) under `base`; an invalid QUrl when it
// cannot be a valid address.
QUrl backendUrl(const QString& base, const QString& path, const QueryParameters& query = {});

}  // namespace vpos
