#include "event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace vpos::test {

void processEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < ms);
}

}  // namespace vpos::test
