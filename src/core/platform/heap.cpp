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
}  // namespace

void configureHeap()
{
#if defined(__GLIBC__)
    // Setting the limit also keeps glibc from moving it (and the trim
    // threshold with it) up to the largest block freed.
    mallopt(M_MMAP_THRESHOLD, int(kOwnMappingBytes));
#endif
}

void releaseFreedHeap()
{
    json::trimParseBuffers();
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
