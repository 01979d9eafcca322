/*
 * Runs the Qt event loop for tests, for a set time or until no HTTP exchange is open.
 */
#include "event_loop.h"

#include "core/network/http_transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace vpos::test {

void processEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents() alone can leave deferred deletes pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < ms);
}

bool waitForRequestsToEnd(int ms)
{
    return QTest::qWaitFor([] { return httpExchangesInFlight() == 0; }, ms);
}

}  // namespace vpos::test
