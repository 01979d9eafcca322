#pragma once
// One HTTP exchange on the shared network access manager, with the time-outs
// of the till's clients measured on the platform clock. Never throws: the
// caller maps the outcome to its own failure.
#include "core/platform/clock.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class QNetworkAccessManager;

namespace vpos {

QNetworkAccessManager& networkAccessManager();

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;  // in order
    QByteArray body;
    // Until the request is on its way (connection made, request sent).
    std::optional<platform::milliseconds> connectTimeout;
    // The longest pause while the answer arrives.
    std::optional<platform::milliseconds> receiveTimeout;
    // The whole exchange.
    std::optional<platform::milliseconds> totalTimeout;
};

struct HttpResult {
    enum class Outcome {
        Answered,         // an HTTP answer arrived, whatever its status
        ConnectTimeout,
        ReceiveTimeout,
        TotalTimeout,
        Cancelled,
        CertificateError,
        ConnectFailed,    // refused, host unknown, network unreachable
        ConnectionBroken, // closed or reset after the connection was made
        Other,
    };
    Outcome outcome = Outcome::Other;
    int status = 0;
    QByteArray body;
    QString contentType;
    QString errorText;  // the network layer's description of a failure
};

QCoro::Task<HttpResult> sendHttp(HttpRequest request);

// Whether a content type names JSON ("application/json", "...+json").
bool isJsonContentType(const QString& contentType);

}  // namespace vpos
