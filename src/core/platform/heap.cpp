#include "core/platform/heap.h"

#include "core/json/parse_buffers.h"
#include "core/json/read_off_thread.h"
#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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
#if defined(__linux__)
std::uintptr_t pageSize()
{
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    return page;
}

// Writes back the first byte of each page in [begin, end), unchanged.
void writeEachPage(std::uintptr_t begin, std::uintptr_t end)
{
    for (std::uintptr_t at = begin; at < end; at += pageSize()) {
        volatile auto* byte = reinterpret_cast<volatile unsigned char*>(at);
        *byte = *byte;
    }
}
#endif
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// The whole pages inside the block, as [begin, end).
std::pair<std::uintptr_t, std::uintptr_t> wholePages(void* data, std::size_t bytes)
{
    const std::uintptr_t page = pageSize();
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
    if (end <= begin)
        return;
    // A kernel without it (before 5.14) refuses; the writes below then fault
    // each page.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    // Under a hypervisor the host may back a page only at its first write,
    // however present the system made it: a write to each page, which keeps
    // what it holds, leaves nothing for the block's user to wait for.
    writeEachPage(begin, end);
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

namespace {
#if defined(__GLIBC__) && defined(__linux__)
// Small blocks that keep memory of a heap free below them until the till is
// idle (growHeapKeptFree), or at the latest until the process ends.
struct Fences {
    std::mutex mutex;
    std::vector<void*> held;

    std::vector<void*> take()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(held, {});
    }
    ~Fences()
    {
        for (void* fence : take())
            std::free(fence);
    }
};
Fences fences;

// Grows the calling thread's heap by about `bytes` that it leaves free, with
// a block above them that stays until releaseFreedHeap(). Free memory at the
// top of a heap goes back to the system as soon as there is more than a
// little of it; memory below a block in use stays free in the heap (until
// malloc_trim()), and the blocks the thread asks for next come from it.
// `ready` gets each block, before it is freed, to make its pages present.
template <class Ready>
void growHeapKeptFree(std::size_t bytes, Ready ready)
{
    // Below the size that is mapped on its own: from the thread's heap.
    constexpr std::size_t kBlock = 256 * 1024;
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock + 2);
    for (std::size_t grown = 0; grown < bytes + kBlock; grown += kBlock) {
        void* block = std::malloc(kBlock);
        if (!block)
            break;
        blocks.push_back(block);
    }
    if (blocks.size() < 2) {
        for (void* block : blocks)
            std::free(block);
        return;
    }
    // The fence is the last block, cut from the top of the heap right above
    // the others (only the page of its header is ever written). A small one
    // would come from a small block freed earlier, wherever that lies, and
    // the blocks below would go back to the system with the top.
    {
        const std::lock_guard lock(fences.mutex);
        fences.held.push_back(blocks.back());
    }
    blocks.pop_back();
    for (void* block : blocks)
        ready(std::uintptr_t(block), kBlock);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
}

void releaseFences()
{
    for (void* fence : fences.take())
        std::free(fence);
}
#endif
}  // namespace

void warmThreadHeap(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(__linux__)
    growHeapKeptFree(bytes, [](std::uintptr_t block, std::size_t size) {
        writeEachPage((block + pageSize() - 1) & ~(pageSize() - 1), block + size);
    });
#else
    (void)bytes;
#endif
}

void readyHeapForStartUp()
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_POPULATE_WRITE)
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    growHeapKeptFree(kStartUpHeapBytes, [&](std::uintptr_t block, std::size_t size) {
        begin = begin ? std::min(begin, block) : block;
        end = std::max(end, block + size);
    });
    begin = (begin + pageSize() - 1) & ~(pageSize() - 1);
    end &= ~(pageSize() - 1);
    if (end <= begin || end - begin > 2 * kStartUpHeapBytes)
        return;
    // A worker makes those pages present while the start-up goes on: the
    // system settles a fault on a page being made present concurrently, and
    // nothing of what the pages hold changes.
    std::thread([begin, end] { madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE); }).detach();
#endif
}

namespace {
std::vector<void (*)()>& releaseSteps()
{
    static std::vector<void (*)()> steps;
    return steps;
}
}  // namespace

void addReleaseStep(void (*step)())
{
    auto& steps = releaseSteps();
    if (std::find(steps.begin(), steps.end(), step) == steps.end())
        steps.push_back(step);
}

void releaseFreedHeap()
{
    for (void (*step)() : releaseSteps())
        step();
    json::trimParseBuffers();
    json::releaseTextTable();
    json::readerPool()->start([] {
        json::releaseTextTable();
#if defined(__GLIBC__)
#if defined(__linux__)
        releaseFences();
#endif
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
