// Closing the till after it talked to its server. Qt runs the network manager's
// connections on a thread of its own; that thread has to end while the application
// object still exists, or a socket event arriving on it as the till closes meets an
// application that is half gone. This program makes one exchange with the tests'
// back end over a connection it keeps open, lets its application go, and exits 0
// only when the manager ended before the application did.
#include "core/network/http_transport.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    const vpos::test::TestPlatform platform;
    vpos::test::FakeBackend backend;
    backend.route("GET", QStringLiteral("/ping"), vpos::test::Response::json({{"ok", true}}));

    int status = 0;
    vpos::HttpRequest request;
    request.url = QUrl(backend.baseUrl() + QStringLiteral("/ping"));
    request.headers.append({"Authorization", "Bearer " + vpos::test::testAccessToken().toLatin1()});
    auto exchange = vpos::sendHttp(request).then([&status](const vpos::HttpResult& result) {
        status = result.status;
        QCoreApplication::quit();
    });
    QTimer::singleShot(10000, app.get(), [] { QCoreApplication::exit(2); });
    if (app->exec() != 0 || status != 200) {
        std::fprintf(stderr, "FAIL: the exchange did not end with 200 (status %d)\n", status);
        return 1;
    }

    bool appPresentAtEnd = false;
    bool managerEnded = false;
    QObject::connect(&vpos::networkAccessManager(), &QObject::destroyed, [&] {
        managerEnded = true;
        appPresentAtEnd = QCoreApplication::instance() != nullptr;
    });
    app.reset();

    if (!managerEnded || !appPresentAtEnd) {
        std::fprintf(stderr, "FAIL: the network manager %s\n",
                     managerEnded ? "ended after the application object" : "outlived the application object");
        return 1;
    }
    std::printf("PASS: the network manager ended before the application object\n");
    return 0;
}
