#pragma once
// ISO-8601 time stamps as the back end writes them ("2024-05-01T18:30:00.000Z",
// "2024-05-01T20:30:00+02:00", "2024-05-01T18:30:00"). A text without an offset is
// local time.

#include <QDateTime>
#include <QString>

#include <optional>

namespace vpos {

// The time stamp, or nothing when the text is not an ISO-8601 date-time (or date).
std::optional<QDateTime> parseIsoDateTime(const QString& text);

}  // namespace vpos
