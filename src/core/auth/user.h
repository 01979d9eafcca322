#pragma once
// Who works at the till: the signed-in account with the branches it may work
// in, and the staff members of a branch.
#include "core/json/json.h"
#include "core/json/json_writer.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos {

struct UserBranch {
    QString id;  // as a rule "/branch/" + the branch key
    QString name;

    static UserBranch fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const UserBranch&) const = default;
};

struct User {
    QString id;
    QString email;
    QString firstName;
    QString lastName;
    QString role;  // kept as the back end sends it
    std::optional<std::vector<UserBranch>> branches;

    static User fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const User&) const = default;
};

struct StaffMember {
    QString id;
    QString firstName;
    QString lastName;
    QString emailAddress;
    std::optional<QString> posPin;

    static StaffMember fromJson(const json::Value& value);
    json::Object toJson() const;

    // "{firstName} {lastName}", untrimmed.
    QString fullName() const { return firstName + QLatin1Char(' ') + lastName; }
    // The first character of each name, as written (a whole character).
    QString initials() const;
    bool operator==(const StaffMember&) const = default;
};

// The key of an id: the part after its last "/" ("/branch/abc" -> "abc").
QString idKey(const QString& id);

}  // namespace vpos
