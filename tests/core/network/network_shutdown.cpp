// Closing the till after it talked to its server. Qt runs the network manager's
// connections on a thread of its own; that thread has to end while the application
// object still exists, or a socket event arriving on it as the till closes meets an
// application that is half gone. This program makes one exchange over a connection
// the server keeps open, lets its application go, and exits 0 only when the manager
// ended before the application did.
#include "core/network/http_transport.h"
#include "test_platform.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    const vpos::test::TestPlatform platform;

    // A server that answers every request and keeps the connection open.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "FAIL: no port to listen on\n");
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (socket->readAll().contains("\r\n\r\n"))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 2\r\nConnection: keep-alive\r\n\r\n{}");
            });
        }
    });

    int status = 0;
    vpos::HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/ping").arg(server.serverPort()));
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
