#include "core/platform/heap.h"

#include "core/json/parse_buffers.h"
#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vpos::platform {

namespace {
std::atomic<int> releases{0};

// Parse buffers kept for answers up to this size stay: the map data of a large
// branch and a catalogue of some thousand products fit, and they come again.
constexpr std::size_t kKeptAnswerBytes = 8 * 1024 * 1024;
}  // namespace

void releaseFreedHeap()
{
    json::dropLargeParseBuffers(kKeptAnswerBytes);
#if defined(__GLIBC__)
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
    ++releases;
}

void releaseFreedHeapWhenQuiet(QObject* context)
{
    if (!context)
        context = QCoreApplication::instance();
    // Without an application or a clock (a tool, a test of the JSON module)
    // nobody waits for idleness.
    if (!context || !current().clock)
        return;
    static std::atomic<quint64> latest{0};
    const quint64 mine = ++latest;
    current().clock->singleShot(kHeapReleaseQuiet, context, [mine] {
        if (mine == latest.load())
            releaseFreedHeap();
    });
}

int heapReleases() { return releases.load(); }

}  // namespace vpos::platform
