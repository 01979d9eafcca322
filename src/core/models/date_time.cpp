#include "core/models/date_time.h"

namespace vpos {

std::optional<QDateTime> parseIsoDateTime(const QString& text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        // A blank instead of the "T" is common enough to accept.
        if (text.size() > 10 && text.at(10) == QLatin1Char(' ')) {
            QString withT = text;
            withT[10] = QLatin1Char('T');
            parsed = QDateTime::fromString(withT, Qt::ISODateWithMs);
        }
    }
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

}  // namespace vpos
