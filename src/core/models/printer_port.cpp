/*
 * Reads a printer's TCP port; the range is tested after cutting, so 65535.9 passes as 65535 and
 * 0.9 fails as 0.
 */
#include "core/models/printer_port.h"

#include <cmath>

namespace vpos {

int readPrinterPort(const json::RecordReader& record, std::string_view key, int fallback)
{
    const std::optional<double> number = record.optionalNumber(key);
    if (!number)
        return fallback;
    const double cut = std::trunc(*number);
    if (!(cut >= 1 && cut <= 65535))
        record.fail(key, QStringLiteral("kein gültiger TCP-Port"));
    return int(cut);
}

}  // namespace vpos
