#pragma once
// The TCP port of a printer that the back end names (branch details, the
// checkout answer): read once, the same way everywhere.
#include "core/json/json.h"

#include <string_view>

namespace vpos {

// The port under `key` of `record`: any number cut towards zero (forms may
// send 9100.0), `fallback` when absent or null. A port outside 1 to 65535
// fails the record as a format error instead of reaching a socket as some
// other port.
int readPrinterPort(const json::RecordReader& record, std::string_view key, int fallback);

}  // namespace vpos
