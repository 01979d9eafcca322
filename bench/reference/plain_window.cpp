// The bare reference of the start-up and memory figures: a program that links
// Qt Widgets and nothing of the till, a window of 400 buttons. It prints
// "painted" once its first frame is delivered and, a second later,
// "memory <rss> <peak>" in kB, as the till's roles in vaskorine_bench_till do
// (role_report.h, Qt only; with VASKORINE_BENCH_HOLD set it stays 30 s
// longer, to be looked at).
#include "role_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QWidget>

using namespace vpos::bench;

int main(int argc, char** argv)
{
    useOffscreen();
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    QWidget window;
    auto* grid = new QGridLayout(&window);
    for (int i = 0; i < 400; ++i)
        grid->addWidget(new QPushButton(QStringLiteral("Tisch %1").arg(i + 1)), i / 20, i % 20);
    window.resize(1280, 800);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (!firstPaint.done() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    if (!firstPaint.done())
        return 1;
    clock.restart();
    while (clock.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    reportMemory();
    return 0;
}
