#pragma once
// How much of what was written to a connected TCP socket its peer has not
// acknowledged yet: the bytes still queued in this machine plus those sent
// and not confirmed. A printer whose connection reaches 0 has taken every
// byte of the job into its own buffer. Plain C++ (no Qt, no Windows headers).
#include <cstdint>
#include <optional>

namespace vpos::platform {

// `descriptor`: the socket's native descriptor; `writtenTotal`: every byte
// handed to the socket since it connected (the Windows form counts from it).
// None where the system cannot tell (then the caller decides without it).
std::optional<long long> unacknowledgedBytes(std::intptr_t descriptor, long long writtenTotal);

}  // namespace vpos::platform
