#include "core/platform/socket_queue.h"

#include <sys/ioctl.h>

#if defined(__linux__)
#include <linux/sockios.h>
#endif

namespace vpos::platform {

std::optional<long long> unacknowledgedBytes(std::intptr_t descriptor, long long /*writtenTotal*/)
{
#if defined(__linux__)
    // Linux: the send queue counts every byte not yet acknowledged.
    int queued = 0;
    if (::ioctl(int(descriptor), SIOCOUTQ, &queued) != 0)
        return std::nullopt;
    return queued;
#else
    (void)descriptor;
    return std::nullopt;
#endif
}

}  // namespace vpos::platform
