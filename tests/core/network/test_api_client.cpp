/*
 * Runs the till's HTTP code against servers inside the test process and checks what goes out, what
 * comes back and how failures are reported. A test sets a route on FakeBackend, sends through
 * ApiClient, PlainHttp, a service or sendHttp, then looks at the answer or the error and at the
 * requests the back end recorded. Time limits run on the clock of TestPlatform, which a test moves
 * by hand, so thirty seconds pass at once; sockets still need the event loop to run between the
 * steps. Two further servers send an answer piece by piece on command, or one without an end.
 */
#include "core/config/api_config.h"
#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/network/http_transport.h"
#include "core/network/plain_http.h"
#include "core/services/cart_service.h"
#include "core/services/catalog_service.h"
#include "core/services/payment/payment_service.h"
#include "core/utils/log.h"

#include "await.h"
#include "fake_backend.h"
#include "form_data.h"
#include "event_loop.h"
#include "task_probe.h"
#include "test_platform.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include "test_main.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// An HTTP peer that reads one request and then answers only as the test
// tells it to, a piece at a time.
class TricklingServer : public QObject {
public:
    // listen without a port takes a free one, which baseUrl then reads back. The server lives on
    // the test's own thread, so it accepts and reads only while the event loop runs, and requestIn
    // has to be waited for.
    TricklingServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The socket belongs to m_server and goes with it. One pointer is kept, so one
            // instance serves one connection at a time.
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this, [this] {
                m_received += m_socket->readAll();
                // The blank line ends the request's headers. They may arrive over several reads,
                // so the search goes over everything received so far and not over the last piece.
                if (m_received.contains("\r\n\r\n"))
                    m_requestIn = true;
            });
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort()); }
    bool requestIn() const { return m_requestIn; }
    // Needs an accepted connection, as m_socket is null before that: wait for requestIn first.
    // flush hands the bytes to the system at once instead of at the next pass of the event loop.
    void send(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }

private:
    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    QByteArray m_received;
    bool m_requestIn = false;
};

// A server on its own thread that answers every request with a chunked body
// that never ends, as fast as the client takes it: it does not wait for the
// till's event loop, as a real server would not.
class EndlessChunkedServer {
public:
    // The zeroed address asks for port 0, which lets the system choose a free port; getsockname
    // then tells which one it was. The thread starts last, when the listener it uses is ready.
    EndlessChunkedServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The order matters. m_stop ends the sending loop, and the shutdowns wake a thread that is
    // blocked in send or accept and would not look at the flag. The join comes last, because a
    // std::thread destroyed while still joinable ends the whole program.
    ~EndlessChunkedServer()
    {
        m_stop = true;
        if (const int client = m_client; client >= 0)
            ::shutdown(client, SHUT_RDWR);
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_port); }
    qint64 streamed() const { return m_streamed; }

private:
    // Runs on m_thread and serves a single client. It returns when the listener is shut down, a
    // send fails or m_stop is set.
    void serve()
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        // Published so that the destructor, on the other thread, can shut the connection down
        // under a blocked send.
        m_client = client;
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        const QByteArray spaces(64 * 1024, ' ');
        // A chunk is its size in hex, a line break, the data and a line break. For 65536 blanks
        // that is "10000", so one chunk takes 5 + 2 + 65536 + 2 = 65545 bytes. No chunk of size
        // zero follows, and so the body has no end.
        const QByteArray chunk = QByteArray::number(spaces.size(), 16) + "\r\n" + spaces + "\r\n";
        // MSG_NOSIGNAL turns a send to a closed connection into an error result. Without it the
        // signal SIGPIPE would end the test program as soon as the till cuts the answer off.
        bool ok = ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL) > 0;
        while (ok && !m_stop) {
            // Blocks while the buffers are full, so the till's reading sets the pace. The count is
            // of bytes the system took over, which can be more than the till has read.
            const ssize_t n = ::send(client, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            ok = n > 0;
            if (ok)
                m_streamed += n;
        }
        m_client = -1;
        ::close(client);
    }

    int m_listener = -1;
    // Atomic, as are m_stop and m_streamed, because the serving thread and the test's thread both
    // use them. -1 means that no client is connected.
    std::atomic<int> m_client{-1};
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_streamed{0};
    std::thread m_thread;
};

// Returns the count as it stands when the code after the exchange runs, not as it was at the call.
// The request is taken by value because the coroutine goes on after its caller's expression has
// ended; what count points to has to outlive the exchange.
QCoro::Task<int> exchangeThenCount(HttpRequest request, const int* count)
{
    co_await sendHttp(std::move(request));
    co_return *count;
}

// A complete answer without a body: the length of zero and the close tell the client that nothing
// follows, so a test does not run into a time limit instead of the redirect.
QByteArray redirectTo(const QString& location, int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Redirect\r\nLocation: " + location.toUtf8()
           + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace

// The tests need the event loop for almost all they do: await and QTRY_VERIFY run it while they
// wait, processEvents runs it for a short real time.
class ApiClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so routes, recorded requests and the clock start
    // afresh. The back end has to exist before its address can be configured.
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_backend = std::make_unique<FakeBackend>();
        ApiConfig::setConfiguredAddress(m_backend->baseUrl());
    }
    // Runs after a failed test too. The configured address is global and some tests point it
    // elsewhere, so it is taken back here and not in those tests.
    void cleanup()
    {
        m_backend.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void everyRequestCarriesTheTokenAndDefaultHeaders()
    {
        m_backend->route("GET", "/api/pos/settings", Response::json({{"ok", true}}));
        m_backend->route("POST", "/api/pos/cart", Response::json({{"id", "c1"}}));
        ApiClient client;
        json::Object body = json::object();
        body["seatId"] = "/seat/1";
        body["price"] = 12.0;
        await(client.get("/api/pos/settings"));
        await(client.post("/api/pos/cart", body));
        // A failed QCOMPARE leaves the test function, so the access to the second request below is
        // reached only when there are two.
        QCOMPARE(m_backend->requests().size(), size_t(2));
        for (const Request& r : m_backend->requests()) {
            QVERIFY(r.authorized);
            QCOMPARE(r.header("authorization"), "Bearer " + testAccessToken().toLatin1());
            QCOMPARE(r.header("content-type"), QByteArray("application/json"));
            QCOMPARE(r.header("accept"), QByteArray("application/json"));
        }
        // The body keeps the order in which the keys were set, and the price stays a decimal
        // number: 12.0, not 12.
        QCOMPARE(m_backend->requests()[1].body, QByteArray(R"({"seatId":"/seat/1","price":12.0})"));
    }

    void answersAreDecodedByContentType()
    {
        m_backend->route("GET", "/json", Response::json({{"name", "Tisch 1"}, {"seats", 4}}));
        // An empty body counts as null and not as malformed JSON, and the charset after the
        // content type does not get in the way of recognising JSON.
        m_backend->route("GET", "/empty-json", Response::text("", 200, "application/json; charset=utf-8"));
        // The byte 0xff cannot occur in UTF-8. It becomes the replacement character U+FFFD, so one
        // bad byte does not cost the whole text.
        m_backend->route("GET", "/text", Response::text("hallo \xff welt", 200, "text/plain"));
        // Types that end in +json are decoded like application/json.
        m_backend->route("GET", "/problem-json", Response::text(R"({"a":1})", 200, "application/problem+json"));
        m_backend->route("GET", "/bytes", Response::text("\x89PNG", 200, "image/png"));
        ApiClient client;

        const ApiResponse json = await(client.get("/json"));
        QCOMPARE(json.statusCode, 200);
        QCOMPARE(json.data["name"].toString(), QStringLiteral("Tisch 1"));
        QCOMPARE(json.data["seats"].toInt(), 4);
        QVERIFY(await(client.get("/empty-json")).data.isNull());
        const ApiResponse text = await(client.get("/text"));
        QVERIFY(text.data.isString());
        QCOMPARE(text.data.toString(), QStringLiteral("hallo \uFFFD welt"));
        QCOMPARE(await(client.get("/problem-json")).data["a"].toInt(), 1);
        // With rawBytes the body is handed over undecoded in bytes, and data stays null.
        const ApiResponse bytes = await(client.get("/bytes", {}, RequestOptions{.rawBytes = true}));
        QCOMPARE(bytes.bytes, QByteArray("\x89PNG"));
        QVERIFY(bytes.data.isNull());
    }

    void queryValuesKeepTheRequestIntact_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        // A slash may stand in a query unescaped, so ids such as /seat/12 go out readable.
        QTest::newRow("seat id stays as it is") << "/seat/12" << "/seat/12";
        QTest::newRow("ampersand") << "a&b=c" << "a%26b%3Dc";
        // A plus has to be escaped, since many servers read a bare one as a blank; a bare hash
        // would end the query there.
        QTest::newRow("hash and plus") << "#1+2" << "%231%2B2";
        // A blank becomes %20 and the percent sign %25, so "50 %" turns into 50%20%25.
        QTest::newRow("percent and blank") << "50 %" << "50%20%25";
        // Letters outside ASCII are escaped byte by byte in UTF-8: ö is C3 B6 and ß is C3 9F.
        QTest::newRow("umlaut") << "Größe" << "Gr%C3%B6%C3%9Fe";
    }
    void queryValuesKeepTheRequestIntact()
    {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(encodeQueryComponent(value), encoded);

        m_backend->route("GET", "/api/pos/cart", Response::json(nullptr));
        ApiClient client;
        // The path brings a query of its own, so the further values have to be joined to it with
        // an ampersand. A second question mark would end up inside the value of branchId.
        await(client.get("/api/pos/cart?branchId=b1", {{"seatId", value}, {"x", "1"}}));
        const Request& r = m_backend->requests().back();
        QCOMPARE(r.queryValue("seatId"), value);
        QCOMPARE(r.queryValue("branchId"), QStringLiteral("b1"));
        QCOMPARE(r.queryValue("x"), QStringLiteral("1"));
    }

    void aChangeOfServerReachesTheVeryNextRequest()
    {
        FakeBackend second;
        m_backend->route("GET", "/api/pos/me", Response::json({{"server", 1}}));
        second.route("GET", "/api/pos/me", Response::json({{"server", 2}}));
        ApiClient client;
        // The client has no address before its first request. The same client then reaches both
        // servers, which shows that it looks the configured address up per request and does not
        // keep the first one.
        QVERIFY(!client.baseAddress());
        QCOMPARE(await(client.get("/api/pos/me")).data["server"].toInt(), 1);
        ApiConfig::setConfiguredAddress(second.baseUrl());
        QCOMPARE(await(client.get("/api/pos/me")).data["server"].toInt(), 2);
        QCOMPARE(client.baseAddress(), second.baseUrl());
    }

    void badResponseCarriesStatusAndBody()
    {
        m_backend->route("GET", "/api/pos/catalog", Response::error(404, "Kein Katalog"));
        m_backend->route("GET", "/broken", Response::text("<html>oops</html>", 500, "text/html"));
        ApiClient client;
        std::optional<ApiError> e;
        QVERIFY(as(failureOf(client.get("/api/pos/catalog")), e));
        QCOMPARE(e->kind(), ApiErrorKind::BadResponse);
        QCOMPARE(e->statusCode(), 404);
        QCOMPARE(e->response()->data["error"].toString(), QStringLiteral("Kein Katalog"));
        QVERIFY(QString::fromUtf8(e->what()).contains(QStringLiteral("bad response")));
        // A 404 is shown to the user as a server that does not fit the till, not as a missing
        // item.
        QCOMPARE(ErrorHandler::handleError(*e).title, QStringLiteral("Server nicht kompatibel"));

        QVERIFY(as(failureOf(client.get("/broken")), e));
        QCOMPARE(e->statusCode(), 500);
        // A body that is not JSON is kept as text, so an error page in HTML does not hide the
        // status behind a decoding error.
        QCOMPARE(e->response()->data.toString(), QStringLiteral("<html>oops</html>"));
    }

    // The status is 200 and the JSON breaks off in the middle. The failure arrives as an ApiError
    // like the others, but not as BadResponse, since the status itself was good.
    void malformedJsonAnswerFailsCleanly()
    {
        m_backend->route("GET", "/bad", Response::text("{\"a\": [1, 2", 200, "application/json"));
        ApiClient client;
        std::optional<ApiError> e;
        QVERIFY(as(failureOf(client.get("/bad")), e));
        QCOMPARE(e->kind(), ApiErrorKind::Unknown);
    }

    void refusedConnectionIsAConnectionError()
    {
        ApiConfig::setConfiguredAddress(closedPortAddress());
        ApiClient client;
        std::optional<ApiError> e;
        QVERIFY(as(failureOf(client.get("/api/pos/me")), e));
        QCOMPARE(e->kind(), ApiErrorKind::ConnectionError);
        // Tells a failure of the connection itself from an answer the server gave; this one may be
        // retried, as the check of isRetryable shows.
        QVERIFY(e->causedBySocketError());
        const ErrorInfo info = ErrorHandler::handleError(*e);
        QCOMPARE(info.title, QStringLiteral("Verbindungsfehler"));
        QCOMPARE(info.message, QStringLiteral("Keine Verbindung zum Server möglich. Bitte überprüfen Sie Ihre Internetverbindung."));
        QVERIFY(info.isRetryable);
    }

    // The limit is 30 s on the test's clock: still waiting at 29, ended at 30.
    void silentServerRunsIntoTheReceiveTimeout()
    {
        Response silent;
        silent.never = true;
        m_backend->route("GET", "/slow", silent);
        ApiClient client;
        auto pending = startTask(client.get("/slow"));
        QTRY_VERIFY(!m_backend->requests().empty());  // the request is on the server
        // ... and the till has heard that it went out: its receive limit runs
        // from there (on a busy machine that news can come a little later).
        processEvents(100);
        m_platform->clock().advance(29s);
        // Gives a limit that ran out too early the chance to show before done is checked.
        processEvents(20);
        QVERIFY(!pending->done);
        m_platform->clock().advance(1s);
        QTRY_VERIFY(pending->done);
        std::optional<ApiError> e;
        QVERIFY(as(pending->error, e));
        QCOMPARE(e->kind(), ApiErrorKind::ReceiveTimeout);
        QCOMPARE(ErrorHandler::handleError(*e).title, QStringLiteral("Zeitüberschreitung"));
    }

    // No pass of the event loop lies between the start and the step of 30 s, so the time runs out
    // while connecting. That is why the kind is ConnectionTimeout here and ReceiveTimeout in the
    // test before.
    void connectionThatIsNotMadeInTimeIsAConnectTimeout()
    {
        ApiClient client;
        auto pending = startTask(client.get("/never-reached"));
        m_platform->clock().advance(30s);  // before the event loop could connect
        QTRY_VERIFY(pending->done);
        std::optional<ApiError> e;
        QVERIFY(as(pending->error, e));
        QCOMPARE(e->kind(), ApiErrorKind::ConnectionTimeout);
    }

    // Uses a refused request, because a failure is what gets described in log lines and in the
    // error's text. Both are searched for the token.
    void tokenNeverReachesTheLog()
    {
        QStringList lines;
        setLogSink([&](const QString& l) { lines << l; });
        m_backend->route("GET", "/x", Response::error(401, "Unauthorized"));
        ApiClient client;
        const auto failure = failureOf(client.get("/x"));
        std::optional<ApiError> e;
        QVERIFY(as(failure, e));
        setLogSink(nullptr);
        const QString token = testAccessToken();
        for (const QString& l : lines)
            QVERIFY2(!l.contains(token), qPrintable(l));
        QVERIFY(!QString::fromUtf8(e->what()).contains(token));
    }

    // PlainHttp returns a 409 as an ordinary result where ApiClient would throw BadResponse. It
    // throws only when there is no answer to return, as the closed port shows.
    void plainClientLeavesTheStatusToItsCaller()
    {
        m_backend->route("POST", "/api/pos/cart", Response::error(409, "Konflikt"));
        const QUrl url = backendUrl(m_backend->baseUrl(), QStringLiteral("/api/pos/cart"));
        const PlainResponse r = await(PlainHttp::post(url, ApiClient::authHeaders(), QByteArray("{}")));
        QCOMPARE(r.statusCode, 409);
        QCOMPARE(r.json()["error"].toString(), QStringLiteral("Konflikt"));
        QVERIFY(m_backend->requests().back().authorized);

        std::optional<SocketException> socket;
        QVERIFY(as(failureOf(PlainHttp::get(QUrl(closedPortAddress() + "/x"), {})), socket));
        const ErrorInfo info = ErrorHandler::handleError(*socket);
        // The same closed port has another title and text here than through ApiClient, because the
        // plain client throws SocketException and not ApiError.
        QCOMPARE(info.title, QStringLiteral("Keine Internetverbindung"));
        QCOMPARE(info.message, QStringLiteral("Bitte überprüfen Sie Ihre Netzwerkverbindung und versuchen Sie es erneut."));
    }

    void plainClientTimeoutIsTheServicesOwn()
    {
        Response silent;
        silent.never = true;
        m_backend->route("POST", "/api/cart/checkout", silent);
        std::exception_ptr failure;
        bool done = false;
        // A coroutine made from a lambda reads its captures through the lambda object, so run has
        // to be a named variable that lives until done is set; a temporary would be gone at the
        // first wait.
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await PlainHttp::post(backendUrl(m_backend->baseUrl(), "/api/cart/checkout"), ApiClient::authHeaders(),
                                         "{}", 30s);
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
        };
        // Starts the request and leaves it to the event loop. The outcome comes back through
        // failure and done, as the empty callback shows.
        QCoro::connect(run(), this, [] {});
        QTRY_VERIFY(!m_backend->requests().empty());
        m_platform->clock().advance(30s);
        QTRY_VERIFY(done);
        std::optional<TimeoutException> timeout;
        // The plain client reports a time limit as TimeoutException, where ApiClient gives an
        // ApiError with a kind.
        QVERIFY(as(failure, timeout));
    }

    // A form upload (receipt photos, supplier invoices) goes as
    // multipart/form-data with the token; every part arrives as it was given,
    // also bytes that look like the form's own delimiters, and no name can
    // break out of its header.
    void formUploadArrivesPartByPart()
    {
        m_backend->route("POST", "/api/ravik/invoices/upload", Response::json({{"id", "inv-1"}}));
        // The length of 10 is needed because the bytes contain a zero, at which a plain C string
        // would end after 8. The line added behind them looks like a form delimiter.
        const QByteArray page1 = QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10) + "\r\n------VaskorineForm\r\n--";
        const QByteArray page2 = "%PDF-1.4\r\n\r\n--";
        MultipartForm form;
        form.addField(QStringLiteral("branchId"), QStringLiteral("/branch/wien"));
        form.addField(QStringLiteral("uploadedBy"), QStringLiteral("Jürgen Weiß"));
        form.addFile(QStringLiteral("file"), QStringLiteral("seite-1.png"), "image/png", page1);
        // The file name holds a quote and a line break and the content type a line break, each of
        // which would start a header of its own if it were written as given.
        form.addFile(QStringLiteral("file"), QStringLiteral("a\"b\r\nX-Evil: 1.pdf"), "application/pdf\r\nX-Evil: 1", page2);

        ApiClient client;
        const ApiResponse response = await(client.post(QStringLiteral("/api/ravik/invoices/upload"), std::move(form)));
        QCOMPARE(response.data["id"].toString(), QStringLiteral("inv-1"));

        QCOMPARE(m_backend->requests().size(), size_t(1));
        const Request& r = m_backend->requests().front();
        QVERIFY(r.authorized);
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // A body that cannot be taken apart gives an empty list, so the count below fails instead
        // of the test reading from an empty optional.
        const std::vector<backend::FormPart> parts =
            backend::formParts(r.header("content-type"), r.body).value_or(std::vector<backend::FormPart>{});
        QCOMPARE(parts.size(), size_t(4));

        using Headers = QList<QPair<QByteArray, QByteArray>>;
        // The whole list of headers is compared, so an extra one would fail the test: a plain
        // field has no content type.
        QCOMPARE(parts[0].headers, (Headers{{"content-disposition", R"(form-data; name="branchId")"}}));
        QCOMPARE(parts[0].bytes, QByteArray("/branch/wien"));
        QCOMPARE(parts[1].headers, (Headers{{"content-disposition", R"(form-data; name="uploadedBy")"}}));
        QCOMPARE(QString::fromUtf8(parts[1].bytes), QStringLiteral("Jürgen Weiß"));
        QCOMPARE(parts[2].headers, (Headers{{"content-disposition", R"(form-data; name="file"; filename="seite-1.png")"},
                                            {"content-type", "image/png"}}));
        QCOMPARE(parts[2].bytes, page1);
        // In the name the quote becomes %22 and the line break %0D%0A, so X-Evil stays inside the
        // quotes as text. The content type is not escaped but replaced as a whole by
        // application/octet-stream.
        QCOMPARE(parts[3].headers,
                 (Headers{{"content-disposition", R"(form-data; name="file"; filename="a%22b%0D%0AX-Evil: 1.pdf")"},
                          {"content-type", "application/octet-stream"}}));
        QCOMPARE(parts[3].bytes, page2);
    }

    // A server that reads a request and closes without an answer may have
    // done it: a checkout, a clock-in or a transfer is never sent a second
    // time by the network layer, and the caller learns of the failure.
    void requestsWithABodyAreSentOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        // Chooses the client: PlainHttp when true, ApiClient when false. They share the rule but
        // report the failure with different types.
        QTest::addColumn<bool>("plain");
        QTest::newRow("POST") << QByteArray("POST") << false;
        QTest::newRow("DELETE") << QByteArray("DELETE") << false;
        QTest::newRow("plain POST") << QByteArray("POST") << true;
        QTest::newRow("plain PUT") << QByteArray("PUT") << true;
        QTest::newRow("plain DELETE") << QByteArray("DELETE") << true;
    }
    void requestsWithABodyAreSentOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, plain);
        Response closes;
        // The back end records the request and then closes the connection without an answer.
        closes.dropConnection = true;
        m_backend->route(method, "/api/cart/checkout", closes);
        std::exception_ptr failure;
        if (plain) {
            failure = failureOf(PlainHttp::send(method, backendUrl(m_backend->baseUrl(), "/api/cart/checkout"),
                                                ApiClient::authHeaders(), R"({"cartId":"/cart/1"})", 30s));
            std::optional<SocketException> e;
            QVERIFY(as(failure, e));
        } else {
            ApiClient client;
            json::Object body = json::object();
            body["cartId"] = "/cart/1";
            failure = failureOf(method == "POST" ? client.post("/api/cart/checkout", body) : client.del("/api/cart/checkout"));
            std::optional<ApiError> e;
            QVERIFY(as(failure, e));
            QVERIFY(e->causedBySocketError());
        }
        processEvents(200);   // a second attempt would be on its way by now
        QCOMPARE(m_backend->requestsTo("/api/cart/checkout").size(), size_t(1));
        // ApiClient's del is called without a body here, so the DELETE rows are left out of this
        // check.
        if (method != "DELETE")
            QCOMPARE(m_backend->requestsTo("/api/cart/checkout").front().body, QByteArray(R"({"cartId":"/cart/1"})"));

        // The next request goes out as usual.
        m_backend->route(method, "/api/cart/checkout", Response::json({{"ok", true}}));
        QCOMPARE(await(PlainHttp::send(method, backendUrl(m_backend->baseUrl(), "/api/cart/checkout"), ApiClient::authHeaders(),
                                       "{}", 30s))
                     .statusCode,
                 200);
        // Two in total: the one that was dropped and the one just answered. A late repeat of the
        // first would make it three.
        QCOMPARE(m_backend->requestsTo("/api/cart/checkout").size(), size_t(2));
    }

    // A redirect would take the token, the cart or the password elsewhere,
    // and turn a saving POST into a GET whose 200 reads as saved.
    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::newRow("307 on a POST") << QByteArray("POST") << 307;
        QTest::newRow("302 on a POST") << QByteArray("POST") << 302;
        QTest::newRow("301 on a GET") << QByteArray("GET") << 301;
        QTest::newRow("308 on a DELETE") << QByteArray("DELETE") << 308;
    }
    void redirectsAreNotFollowed()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        FakeBackend elsewhere;
        // The target answers both the original method and GET, because a client may keep the
        // method or change it to GET when it follows. Either way the request would be recorded and
        // the 200 would read as success.
        elsewhere.route(method, "/steal", Response::json({{"saved", true}}), true);
        elsewhere.route("GET", "/steal", Response::json({{"saved", true}}), true);
        Response redirect;
        redirect.rawAnswer = redirectTo(elsewhere.baseUrl() + "/steal", status);
        m_backend->route(method, "/api/pos/cart", redirect);

        ApiClient client;
        json::Object body = json::object();
        body["password"] = "geheim";
        std::optional<ApiError> e;
        QVERIFY(as(failureOf(method == "GET"    ? client.get("/api/pos/cart")
                             : method == "POST" ? client.post("/api/pos/cart", body)
                                                : client.del("/api/pos/cart")),
                   e));
        // For the API client a redirect is a bad response with its own status, and the message
        // says that the server passes the till on.
        QCOMPARE(e->kind(), ApiErrorKind::BadResponse);
        QCOMPARE(e->statusCode(), status);
        QVERIFY2(e->message().contains(QLatin1String("weiter")), qPrintable(e->message()));

        // The plain client hands the redirect to its caller as a result that does not count as
        // success.
        const PlainResponse plain = await(PlainHttp::send(method, backendUrl(m_backend->baseUrl(), "/api/pos/cart"),
                                                          ApiClient::authHeaders(), method == "GET" ? "" : "{}", 30s));
        QCOMPARE(plain.statusCode, status);
        QVERIFY(!plain.isSuccess());
        // Leaves time for a followed redirect to arrive before the target is checked for requests.
        processEvents(100);
        QVERIFY(elsewhere.requests().empty());
    }

    // The receive limit holds for the whole answer: a server that sends a
    // byte now and then cannot keep the till waiting.
    void tricklingAnswerEndsAtTheReceiveLimit()
    {
        // The answer announces 20 bytes and gets 3, so it cannot become complete. The clock goes
        // 20 + 9 + 1 = 30 s. A limit that started again with each byte would be just 1 s old at
        // the end, as the last byte came at 29 s, and the request would still be waiting.
        TricklingServer server;
        ApiConfig::setConfiguredAddress(server.baseUrl());
        ApiClient client;
        auto pending = startTask(client.get("/api/pos/map-data"));
        QTRY_VERIFY(server.requestIn());
        server.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 20\r\n\r\n[");
        // The till has to read the piece before the clock moves, or the test would not show that
        // arriving bytes leave the limit alone.
        processEvents(100);
        m_platform->clock().advance(20s);
        server.send("1");
        processEvents(100);
        m_platform->clock().advance(9s);
        server.send(",");
        processEvents(100);
        QVERIFY(!pending->done);
        m_platform->clock().advance(1s);
        QTRY_VERIFY(pending->done);
        std::optional<ApiError> e;
        QVERIFY(as(pending->error, e));
        QCOMPARE(e->kind(), ApiErrorKind::ReceiveTimeout);
    }

    // A wait for the network to fall idle ends when the last exchange ends,
    // once, through the event loop; with nothing on its way, at the next pass;
    // never for a context that has gone.
    void idleWaitsEndWithTheLastExchange()
    {
        // Two servers, since each holds one connection, and the test has to end one exchange while
        // the other goes on.
        TricklingServer slow, quick;
        auto request = [](const TricklingServer& server) {
            HttpRequest r;
            r.url = QUrl(server.baseUrl() + QStringLiteral("/api/pos/map-data"));
            return r;
        };
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n[]";
        // The callbacks add up their calls, so a wait that ended twice would show as well as one
        // that did not end.
        int idle = 0, idleForGone = 0;
        // What the code after the last exchange sees: that code (the hand-off
        // of the answer to its reading) comes before the idle wait ends.
        auto slowExchange = startTask(exchangeThenCount(request(slow), &idle));
        auto quickExchange = startTask(sendHttp(request(quick)));
        QObject context;
        auto gone = std::make_unique<QObject>();
        whenHttpIdle(&context, [&] { ++idle; });
        whenHttpIdle(gone.get(), [&] { ++idleForGone; });
        QTRY_VERIFY(slow.requestIn() && quick.requestIn());
        quick.send(answer);
        QTRY_VERIFY(quickExchange->done);
        processEvents(50);
        QCOMPARE(idle, 0);  // the slow one is still on its way
        // The context goes while its wait is still pending, so the end of the last exchange must
        // leave that callback out.
        gone.reset();
        slow.send(answer);
        QTRY_VERIFY(slowExchange->done);
        // The coroutine read the count when it went on after its exchange: 0 means that the idle
        // callback had not run by then.
        QCOMPARE(*slowExchange->value, 0);
        QTRY_COMPARE(idle, 1);
        processEvents(50);
        QCOMPARE(idle, 1);
        QCOMPARE(idleForGone, 0);

        whenHttpIdle(&context, [&] { ++idle; });
        // Even with nothing on its way the callback does not run inside the call to whenHttpIdle,
        // so a caller can finish its own work first.
        QCOMPARE(idle, 1);
        QTRY_COMPARE(idle, 2);
    }

    // An answer above the client's limit is cut off with a clear error,
    // whether it announces its length or not.
    void oversizedAnswersAreRefused_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("Content-Length above the limit") << true;
        QTest::newRow("body grows past the limit") << false;
    }
    void oversizedAnswersAreRefused()
    {
        QFETCH(bool, announced);
        Response huge;
        if (announced) {
            // Claims 400 MB and sends a little: refused before it arrives.
            huge.rawAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400000000\r\n\r\n[1,2,3";
        } else {
            // One byte above the limit is enough to be refused.
            huge = Response::text(QByteArray(kMaxAnswerBytes + 1, ' '), 200, "application/json");
        }
        m_backend->route("GET", "/api/pos/catalog", huge);
        m_backend->route("POST", "/api/pos/catalog", huge);
        ApiClient client;
        std::optional<ApiError> e;
        QVERIFY(as(failureOf(client.get("/api/pos/catalog")), e));
        QVERIFY(e->isAnswerTooLarge());
        QCOMPARE(e->message(), QStringLiteral("Die Antwort des Servers ist zu groß (mehr als 32 MB)"));
        const ErrorInfo info = ErrorHandler::handleError(*e);
        QCOMPARE(info.title, QStringLiteral("Antwort zu groß"));
        // The handler passes this message on unchanged, so the user reads the limit itself.
        QCOMPARE(info.message, e->message());

        std::optional<ServiceException> plain;
        QVERIFY(as(failureOf(PlainHttp::post(backendUrl(m_backend->baseUrl(), "/api/pos/catalog"), ApiClient::authHeaders(), "{}")),
                   plain));
        // The plain client throws another type, ServiceException, but with the same words.
        QCOMPARE(plain->message(), e->message());
    }

    // The limit counts the bytes as they arrive: a chunked answer that never
    // ends is cut off at the limit, and the till stops reading it long
    // before it could fill its memory.
    void endlessChunkedAnswerIsCutOffAtTheLimit()
    {
        // Sends from its own thread, so it keeps going while the test waits. At a limit of 2 MB
        // the check at the end allows 26 MB to have left the server.
        EndlessChunkedServer server;
        HttpRequest request;
        request.url = QUrl(server.baseUrl() + QStringLiteral("/api/pos/catalog"));
        request.maxAnswerBytes = 2 * 1024 * 1024;   // the default's rule, at a size a test reads quickly
        // sendHttp gives a cut-off answer back as an outcome and does not throw.
        const HttpResult result = await(sendHttp(request));
        QCOMPARE(int(result.outcome), int(HttpResult::Outcome::TooLarge));
        // The text names the limit of this request, 2 MB, and not the default of 32 MB.
        QCOMPARE(result.errorText, QStringLiteral("Die Antwort des Servers ist zu groß (mehr als 2 MB)"));
        // What had arrived up to the limit is dropped, so no caller can take a part for the whole
        // answer.
        QVERIFY(result.body.isEmpty());
        // What the server got out: the limit, plus what the sockets' buffers
        // on both sides hold.
        QVERIFY2(server.streamed() < request.maxAnswerBytes + 24 * 1024 * 1024, qPrintable(QString::number(server.streamed())));
    }

    // Every request of the plain client has the back-end client's limits:
    // loading and saving the cart, the catalogue and the payment methods
    // end against a server that never answers, or trickles its answer.
    void plainRequestsEndAtTheWholeAnswerLimit_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("trickles");
        // Four requests, each against both kinds of server, make eight rows.
        for (const char* request : {"cart load", "cart save", "catalogue", "payment methods"}) {
            QTest::addRow("%s, never answers", request) << QString::fromLatin1(request) << false;
            QTest::addRow("%s, a byte now and then", request) << QString::fromLatin1(request) << true;
        }
    }
    void plainRequestsEndAtTheWholeAnswerLimit()
    {
        QFETCH(QString, request);
        QFETCH(bool, trickles);
        Response slow = Response::trickling(QByteArray(4096, ' '), 20);
        // One answer serves both kinds of row: with never set nothing is sent at all, otherwise
        // the blanks come a few at a time.
        slow.never = !trickles;
        // Sets up all nine pairs of method and path, so the test does not depend on which method a
        // service uses.
        for (const char* method : {"GET", "PUT", "POST"}) {
            for (const char* path : {"/api/pos/cart", "/api/pos/catalog", "/api/pos/payments"})
                m_backend->route(method, path, slow);
        }
        const QString base = m_backend->baseUrl();
        // Each service is a temporary, which lives until the co_await in its statement has
        // finished and so outlasts its request. A name that matches none of the first three ends
        // up with the payment methods.
        auto run = [&]() -> QCoro::Task<> {
            if (request == QLatin1String("cart load")) {
                co_await CartService(base).getCart(QStringLiteral("/seat/1"));
            } else if (request == QLatin1String("cart save")) {
                co_await CartService(base).updateCart({.cartId = QStringLiteral("/cart/1")});
            } else if (request == QLatin1String("catalogue")) {
                co_await CatalogService(base).getCatalog();
            } else {
                co_await PaymentService(base).getPaymentMethods();
            }
        };
        auto pending = startTask(run());
        QTRY_VERIFY(!m_backend->requests().empty());
        processEvents(100);   // bytes arrive meanwhile; none of them moves the limit
        m_platform->clock().advance(29s);
        processEvents(100);
        // At 29 s the request still waits, with or without bytes arriving; one more second ends
        // it.
        QVERIFY(!pending->done);
        m_platform->clock().advance(1s);
        QTRY_VERIFY(pending->done);
        std::optional<TimeoutException> timeout;
        QVERIFY2(as(pending->error, timeout), qPrintable(errorText(pending->error)));
        // The message is the same in all rows, whichever service asked.
        QCOMPARE(timeout->message(), QStringLiteral("Antwort dauerte länger als 30 s"));
    }

private:
    // Held by pointer so that init can build both anew and cleanup can choose the order: the back
    // end goes first, the platform after it.
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeBackend> m_backend;
};

VPOS_TEST_MAIN(ApiClientTest)
#include "test_api_client.moc"
