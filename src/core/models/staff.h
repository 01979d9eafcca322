#pragma once
// A staff member listed with the map data.

#include "core/json/json.h"

#include <QString>

namespace vpos {

// The first character of `text` as a reader sees it: a whole grapheme (a
// letter outside the basic plane, a letter with its accents), never half of
// one. Empty for an empty text.
QString firstCharacter(QStringView text);

struct Staff {
    QString id;
    QString firstName;
    QString lastName;

    static Staff fromJson(const json::Value& value);

    // First letters of the trimmed first and last name in upper case; "?" when both
    // names are blank.
    QString initials() const;

    bool operator==(const Staff&) const = default;
};

}  // namespace vpos
