#include "core/json/read_off_thread.h"

#include "core/platform/heap.h"

namespace vpos::json::detail {

void releaseHeapAfterRead() { platform::releaseFreedHeapWhenQuiet(); }

}  // namespace vpos::json::detail
