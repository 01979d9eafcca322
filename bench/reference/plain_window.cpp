// The bare reference of the start-up and memory figures: a program that links
// Qt Widgets and nothing of the till, a window of 400 buttons. It prints
// "painted" once its first frame is delivered and, a second later,
// "memory <rss> <peak>" in kB, as the till's roles in vaskorine_bench_till do
// (and with VASKORINE_BENCH_HOLD set stays 30 s longer, to be looked at).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void report(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void reportMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = 0, hwm = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                rss = parts[1].toLongLong();
            if (parts.size() >= 2 && parts[0] == "VmHWM:")
                hwm = parts[1].toLongLong();
        }
    }
    std::printf("memory %lld %lld\n", rss, hwm);
    std::fflush(stdout);
}

class FirstPaint : public QObject {
public:
    FirstPaint() { qApp->installEventFilter(this); }
    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_done = true;
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, [] { report("painted"); });
        }
        return false;
    }

private:
    bool m_done = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::temp().filePath(QStringLiteral("vaskorine-bench-runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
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
    // Held open a while on request, for a look at its mappings from outside.
    if (qEnvironmentVariableIsSet("VASKORINE_BENCH_HOLD"))
        QThread::sleep(30);
    return 0;
}
