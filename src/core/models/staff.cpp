#include "core/models/staff.h"

namespace vpos {

namespace {
// The first character (a whole code point) of the trimmed text, or nothing.
QString firstCharacter(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length);
}
}  // namespace

Staff Staff::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Staff");
    return {
        .id = r.requiredString("id"),
        .firstName = r.string("firstName", QString()),
        .lastName = r.string("lastName", QString()),
    };
}

QString Staff::initials() const
{
    const QString result = (firstCharacter(firstName) + firstCharacter(lastName)).toUpper();
    return result.isEmpty() ? QStringLiteral("?") : result;
}

}  // namespace vpos
