#include "fake_backend.h"

#include <QtTest>

namespace vpos::test {

QString testAccessToken()
{
    return QString(64, QLatin1Char('a')) + QString(64, QLatin1Char('5'));
}

FakeBackend::FakeBackend(QObject* parent) : backend::HttpServer(testAccessToken().toLatin1(), parent)
{
    if (!listen())
        qFatal("fake back end: cannot listen on 127.0.0.1");
}

}  // namespace vpos::test
