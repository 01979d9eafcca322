/*
 * Builds the error that API calls throw and names its kinds. The constructor puts the kind's name
 * into the text passed to AppException, and answerTooLarge() adds a flag to an otherwise ordinary
 * Unknown error.
 */
#include "core/network/api_error.h"

namespace vpos {

QString apiErrorKindName(ApiErrorKind kind)
{
    switch (kind) {
    case ApiErrorKind::ConnectionTimeout: return QStringLiteral("connection timeout");
    case ApiErrorKind::SendTimeout: return QStringLiteral("send timeout");
    case ApiErrorKind::ReceiveTimeout: return QStringLiteral("receive timeout");
    case ApiErrorKind::BadCertificate: return QStringLiteral("bad certificate");
    case ApiErrorKind::BadResponse: return QStringLiteral("bad response");
    case ApiErrorKind::Cancelled: return QStringLiteral("request cancelled");
    case ApiErrorKind::ConnectionError: return QStringLiteral("connection error");
    case ApiErrorKind::Unknown: return QStringLiteral("unknown");
    }
    // Covers a value outside the enumerators, which the switch lets through.
    return QStringLiteral("unknown");
}

// The base class gets the bare message and a labelled form, such as "ApiError [bad response]: "
// followed by the message.
ApiError::ApiError(ApiErrorKind kind, QString message, std::optional<ApiResponse> response, bool causedBySocketError,
                   QString cause)
    : AppException(message, QStringLiteral("ApiError [") + apiErrorKindName(kind) + QStringLiteral("]: ") + message),
      m_kind(kind),
      m_response(std::move(response)),
      m_causedBySocketError(causedBySocketError),
      m_cause(std::move(cause))
{
}

ApiError ApiError::answerTooLarge(QString message)
{
    // No response is attached, so statusCode() gives 0; only the flag tells this error from other
    // Unknown ones.
    ApiError error(ApiErrorKind::Unknown, std::move(message));
    error.m_answerTooLarge = true;
    return error;
}

}  // namespace vpos
