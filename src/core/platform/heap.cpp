#include "core/platform/heap.h"

#include "core/json/parse_buffers.h"
#include "core/json/read_off_thread.h"
#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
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

namespace {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// The whole pages inside the block, as [begin, end).
std::pair<std::uintptr_t, std::uintptr_t> wholePages(void* data, std::size_t bytes)
{
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // A page it shares with its neighbours at either end is left as it is.
    const auto begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(data) + bytes) & ~(page - 1);
    return {begin, std::max(begin, end)};
}
#endif
}  // namespace

void prefaultPages(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto [begin, end] = wholePages(data, bytes);
    // A kernel without it (before 5.14) refuses; the pages then fault as usual.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void prefaultLargeBlock(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (bytes < kOwnMappingBytes)
        return;
    const auto [begin, end] = wholePages(data, bytes);
    if (end <= begin)
        return;
    // In pages of 2 MB where the system has them for this block (its stretches
    // that are whole such pages): a few faults instead of hundreds, and far
    // fewer misses of the address cache when the block is read. Where the
    // system has no transparent huge pages for it, the advice changes nothing.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    prefaultPages(data, bytes);
#else
    (void)data;
    (void)bytes;
#endif
}

void releaseFreedHeap()
{
    json::trimParseBuffers();
    json::releaseTextTable();
    json::readerPool()->start([] {
        json::releaseTextTable();
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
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
