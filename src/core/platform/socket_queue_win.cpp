#include "core/platform/socket_queue.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

namespace vpos::platform {

namespace {

// SIO_TCP_INFO and TCP_INFO_v0 of Windows 10 1703, spelt out here so that the
// build does not depend on the SDK version the headers are set to.
const DWORD kTcpInfoRequest = _WSAIORW(IOC_VENDOR, 39);

struct TcpInfoV0 {
    int State;   // TCPSTATE, an enumeration
    ULONG Mss;
    ULONG64 ConnectionTimeMs;
    BOOLEAN TimestampsEnabled;
    ULONG RttUs;
    ULONG MinRttUs;
    ULONG BytesInFlight;
    ULONG Cwnd;
    ULONG SndWnd;
    ULONG RcvWnd;
    ULONG RcvBuf;
    ULONG64 BytesOut;
    ULONG64 BytesIn;
    ULONG BytesReordered;
    ULONG BytesRetrans;
    ULONG FastRetrans;
    ULONG DupAcksIn;
    ULONG TimeoutEpisodes;
    UCHAR SynRetrans;
};

}  // namespace

// Windows 10 1703 and later report the connection's counters: the bytes put
// on the wire (retransmissions included) and those still in flight. What the
// peer acknowledged is the first less the other two; whatever the socket has
// not sent yet is part of `writtenTotal` and not of that. Older systems (and
// Wine) refuse the request: none.
std::optional<long long> unacknowledgedBytes(std::intptr_t descriptor, long long writtenTotal)
{
    DWORD version = 0;
    TcpInfoV0 info{};
    DWORD returned = 0;
    if (WSAIoctl(SOCKET(descriptor), kTcpInfoRequest, &version, sizeof version, &info, sizeof info, &returned, nullptr,
                 nullptr)
            != 0
        || returned < sizeof info)
        return std::nullopt;
    const long long acknowledged =
        static_cast<long long>(info.BytesOut) - static_cast<long long>(info.BytesRetrans) - static_cast<long long>(info.BytesInFlight);
    const long long open = writtenTotal - acknowledged;
    return open > 0 ? open : 0;
}

}  // namespace vpos::platform
