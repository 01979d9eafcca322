#include "core/platform/heap.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vpos::platform {

namespace {
std::atomic<int> releases{0};
}  // namespace

void tuneHeap()
{
#if defined(__GLIBC__)
    // Setting the limit at all stops glibc from raising it (and the trim limit
    // with it) after every large block freed.
    constexpr int kDirectFromSystemBytes = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kDirectFromSystemBytes);
#endif
}

void releaseFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++releases;
}

int heapReleases() { return releases.load(); }

}  // namespace vpos::platform
