/*
 * Listens from construction on, ending the process if it cannot, and builds the cart store on
 * first use.
 */
#include "fake_backend.h"

#include "core/platform/platform.h"

#include <QTcpServer>
#include <QtTest>

namespace vpos::test {

QString testAccessToken()
{
    return QString(64, QLatin1Char('a')) + QString(64, QLatin1Char('5'));
}

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port on 127.0.0.1");
    // The probe closes on return, so another process may take the port before the caller uses it.
    return probe.serverPort();
}

QString closedPortAddress() { return QStringLiteral("http://127.0.0.1:") + QString::number(freePort()); }

FakeBackend::FakeBackend(QObject* parent) : backend::HttpServer(testAccessToken().toLatin1(), parent)
{
    if (!listen())
        qFatal("fake back end: cannot listen on 127.0.0.1");
}

FakeBackend::~FakeBackend() = default;

backend::CartStore& FakeBackend::carts()
{
    if (!m_carts) {
        // The clock is looked up on each call, so one installed later counts; without one, system
        // time is used.
        m_carts = std::make_unique<backend::CartStore>([] {
            const auto& clock = platform::current().clock;
            return clock ? clock->now() : QDateTime::currentDateTime();
        });
        m_carts->install(*this);
    }
    return *m_carts;
}

}  // namespace vpos::test
