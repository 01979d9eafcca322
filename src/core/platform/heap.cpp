#include "core/platform/heap.h"

#include "core/json/parse_buffers.h"
#include "core/json/read_off_thread.h"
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

// Parse buffers kept for answers up to this size stay: the map data of a busy
// branch (400 seats: about 430 kB) comes again every few seconds. Buffers
// grown by a rare large answer (the catalogue: 3000 products are 1.4 MB, and
// its parse holds about twelve times that) go when the till is idle; the next
// such answer is read on a worker thread into fresh memory.
constexpr std::size_t kKeptAnswerBytes = 1024 * 1024;
}  // namespace

void releaseFreedHeap()
{
    json::dropLargeParseBuffers(kKeptAnswerBytes);
#if defined(__GLIBC__)
    json::readerPool()->start([] { malloc_trim(0); });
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
