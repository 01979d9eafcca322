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

void prepareReader()
{
    readerPool()->start([] { makeTextTable(); });
}

namespace detail {
void releaseHeapAfterRead() { platform::releaseFreedHeapWhenQuiet(); }
}  // namespace detail

}  // namespace vpos::json
