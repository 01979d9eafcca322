#pragma once
// What a measured process reports to bench_startup_memory on its standard
// output ("painted", "map", "memory <rss> <peak>" in kB), and the set-up that
// the till's roles, the plain reference window and the back ends share. Qt
// only, inline: the plain window links nothing else.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace vpos::bench {

// VmRSS and VmHWM of this process in kB (Linux); 0 where unknown.
inline std::pair<qint64, qint64> residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = 0, hwm = 0;
    if (!status.open(QIODevice::ReadOnly))
        return {0, 0};
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && parts[0] == "VmRSS:")
            rss = parts[1].toLongLong();
        if (parts.size() >= 2 && parts[0] == "VmHWM:")
            hwm = parts[1].toLongLong();
    }
    return {rss, hwm};
}

// The resident kB of every mapped file (and the anonymous memory), largest first.
inline void printMappings()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    std::map<QByteArray, qint64> byName;
    QByteArray current;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.isEmpty())
            continue;
        if (parts[0].contains('-') && parts.size() >= 5) {
            current = parts.size() >= 6 ? parts[5] : QByteArray("[anonymous]");
            continue;
        }
        if (parts[0] == "Rss:" && parts.size() >= 2)
            byName[current] += parts[1].toLongLong();
    }
    std::vector<std::pair<qint64, QByteArray>> sorted;
    for (const auto& [name, kb] : byName)
        sorted.emplace_back(kb, name);
    std::sort(sorted.rbegin(), sorted.rend());
    for (std::size_t i = 0; i < sorted.size() && i < 30; ++i)
        std::fprintf(stderr, "  %7lld kB  %s\n", sorted[i].first, sorted[i].second.constData());
}

inline void report(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Ends the process here when VASKORINE_BENCH_STOP names `point`.
inline void stopAt(const char* point)
{
    if (qgetenv("VASKORINE_BENCH_STOP") == point)
        std::_Exit(0);
}

inline void reportMemory()
{
    const auto [rss, hwm] = residentKb();
    std::printf("memory %lld %lld\n", rss, hwm);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("VASKORINE_BENCH_MAPPINGS"))
        printMappings();
    // Held open a while on request, for a look at its mappings from outside.
    if (qEnvironmentVariableIsSet("VASKORINE_BENCH_HOLD"))
        QThread::sleep(30);
}

inline void useOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::temp().filePath(QStringLiteral("vaskorine-bench-runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
}

// Reports "painted" after the first paint of any widget of the application
// has been delivered (the window's first frame).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> painted = {}) : m_painted(std::move(painted))
    {
        qApp->installEventFilter(this);
    }
    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_done = true;
            qApp->removeEventFilter(this);
            // After the paint pass that this event belongs to.
            QTimer::singleShot(0, [this] {
                report("painted");
                stopAt("painted");
                if (m_painted)
                    m_painted();
            });
        }
        return false;
    }

private:
    std::function<void()> m_painted;
    bool m_done = false;
};

}  // namespace vpos::bench
