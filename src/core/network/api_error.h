#pragma once
#include "core/error/app_exception.h"
#include "core/json/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vpos {

// An answer of the back end: its status and decoded body.
struct ApiResponse {
    int statusCode = 0;
    // The body decoded by content type: JSON for a JSON type (an empty body is
    // null), otherwise the text as a JSON string. Null when raw bytes were asked.
    json::Value data;
    QByteArray bytes;  // the body as received
    QString contentType;
};

// What failed, in the client's own terms.
enum class ApiErrorKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,
    Cancelled,
    ConnectionError,
    Unknown,  // "other failure"
};

// The short name of a kind as the error's text form shows it ("bad response").
QString apiErrorKindName(ApiErrorKind kind);

// The HTTP client's error: the kind, the response for a bad response, what
// caused it, and a message. what() names the kind and the message.
class ApiError : public AppException {
public:
    ApiError(ApiErrorKind kind, QString message, std::optional<ApiResponse> response = std::nullopt,
             bool causedBySocketError = false, QString cause = {});

    ApiErrorKind kind() const { return m_kind; }
    // The answer, for kind BadResponse.
    const std::optional<ApiResponse>& response() const { return m_response; }
    int statusCode() const { return m_response ? m_response->statusCode : 0; }
    // The underlying failure was a socket error (a connection that could not
    // be made or broke down).
    bool causedBySocketError() const { return m_causedBySocketError; }
    const QString& cause() const { return m_cause; }

    // The answer's body was larger than the client takes (kind Unknown).
    static ApiError answerTooLarge(QString message);
    bool isAnswerTooLarge() const { return m_answerTooLarge; }

private:
    ApiErrorKind m_kind;
    std::optional<ApiResponse> m_response;
    bool m_causedBySocketError;
    QString m_cause;
    bool m_answerTooLarge = false;
};

}  // namespace vpos
