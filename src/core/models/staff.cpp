/*
 * Reads a staff record from JSON and derives its initials from whole graphemes, not single code
 * units.
 */
#include "core/models/staff.h"

#include <QTextBoundaryFinder>

namespace vpos {

QString firstCharacter(QStringView text)
{
    if (text.isEmpty())
        return QString();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    const qsizetype end = graphemes.toNextBoundary();
    // Without a boundary one code unit is taken; "e" plus a combining accent ends at 2 and keeps
    // both.
    return text.left(end > 0 ? end : 1).toString();
}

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
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    const QString result = (firstCharacter(firstName.trimmed()) + firstCharacter(lastName.trimmed())).toUpper();
    return result.isEmpty() ? QStringLiteral("?") : result;
}

}  // namespace vpos
