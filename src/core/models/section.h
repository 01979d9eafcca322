#pragma once
// A section (room area) of a branch. Pseudo sections for pre-orders, customers and
// special bookings come in the same list.

#include "core/json/json.h"

#include <QString>

#include <optional>

namespace vpos {

struct Section {
    QString id;
    QString name;
    QString shortcut;
    QString branch;  // id of the branch
    bool active = true;
    std::optional<QString> roomGroup;  // sections are gathered into room groups by these
    std::optional<QString> roomGroupName;
    std::optional<QString> color;

    static Section fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const Section&) const = default;
};

}  // namespace vpos
