#pragma once
// One HTTP exchange on the shared network access manager, with the time-outs
// of the till's clients measured on the platform clock. Never throws: the
// caller maps the outcome to its own failure.
//
// What every exchange holds to:
// - it is sent once: a request with a body (POST, PUT, DELETE) is never sent
//   again by the network layer when the server closes without an answer (a
//   checkout or a clock-in must not be repeated without the user); that
//   close is a broken connection;
// - no redirect is followed: a 3xx answer is handed to the caller as it is;
// - an answer larger than its limit is cut off (kMaxAnswerBytes unless the
//   request sets its own).
#include "core/platform/clock.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace vpos {

QNetworkAccessManager& networkAccessManager();

// The largest answer body a request takes by default. The largest answers of
// the back end (a catalogue with thousands of products, an invoice PDF) are a
// few megabytes; a body beyond this is a fault, and reading it would only
// fill the till's memory.
inline constexpr qint64 kMaxAnswerBytes = 32 * 1024 * 1024;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;  // in order
    QByteArray body;
    // Until the request is on its way (connection made, request sent).
    std::optional<platform::milliseconds> connectTimeout;
    // From the moment the request is sent until the whole answer is in: a
    // server that trickles its answer byte by byte cannot hold it longer.
    std::optional<platform::milliseconds> receiveTimeout;
    // The whole exchange.
    std::optional<platform::milliseconds> totalTimeout;
    qint64 maxAnswerBytes = kMaxAnswerBytes;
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
        TooLarge,         // the answer's body is above the request's limit
        Other,
    };
    Outcome outcome = Outcome::Other;
    int status = 0;
    QByteArray body;
    QString contentType;
    QString errorText;  // the network layer's description of a failure
};

QCoro::Task<HttpResult> sendHttp(HttpRequest request);

// How many exchanges of this process are on their way (sent, not yet ended).
// A test waits for none before its back end goes.
int httpExchangesInFlight();

// Runs `then` once in the thread of `context`, through its event loop, when no
// exchange is on its way any more (at once when none is): every answer asked
// for has then been taken, and its reading handed on. Dropped with `context`.
void whenHttpIdle(QObject* context, std::function<void()> then);

// "Die Antwort des Servers ist zu groß (mehr als 32 MB)"
QString answerTooLargeText(qint64 limit);

// Whether a content type names JSON ("application/json", "...+json").
bool isJsonContentType(const QString& contentType);

}  // namespace vpos
