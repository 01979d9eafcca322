#include "core/json/read_off_thread.h"

#include "core/json/parse_buffers.h"
#include "core/platform/heap.h"

namespace vpos::json {

QThreadPool* readerPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(sized);
    return &pool;
}

namespace {
// About what the records of a busy branch's map take (400 tables).
constexpr std::size_t kFirstRecordsBytes = 1536 * 1024;
}  // namespace

void prepareReader()
{
    readerPool()->start([] {
        platform::warmThreadHeap(kFirstRecordsBytes);
    });
}

namespace detail {
void releaseHeapAfterRead() { platform::releaseFreedHeapWhenQuiet(); }
}  // namespace detail

}  // namespace vpos::json
