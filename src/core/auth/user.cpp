/*
 * Converts accounts, their branches and staff members between JSON and structs. Each type reads
 * and writes the same key names, so a field renamed on one side only would no longer survive the
 * round trip. Reading names the record type to its RecordReader and pulls the fields out one by
 * one; User leaves its branches to UserBranch.
 */
#include "core/auth/user.h"

#include "core/models/staff.h"

namespace vpos {

QString StaffMember::initials() const
{
    return firstCharacter(firstName) + firstCharacter(lastName);
}

QString idKey(const QString& id)
{
    // lastIndexOf gives -1 when there is no slash, and then the whole id is the key. An id that
    // ends in a slash gives an empty key.
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? id : id.mid(slash + 1);
}

UserBranch UserBranch::fromJson(const json::Value& value)
{
    json::RecordReader r(value, "UserBranch");
    return {r.requiredString("id"), r.requiredString("name")};
}

json::Object UserBranch::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    return o;
}

User User::fromJson(const json::Value& value)
{
    json::RecordReader r(value, "User");
    User u;
    u.id = r.requiredString("id");
    u.email = r.requiredString("email");
    u.firstName = r.requiredString("firstName");
    u.lastName = r.requiredString("lastName");
    u.role = r.requiredString("role");
    u.branches = r.optionalRecords<UserBranch>("branches");
    return u;
}

json::Object User::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["email"] = email;
    o["firstName"] = firstName;
    o["lastName"] = lastName;
    o["role"] = role;
    // An absent list is written as null and an empty one as [], so the JSON keeps "no branches
    // given" apart from "no branches".
    if (branches) {
        json::Object list = json::array();
        for (const auto& b : *branches)
            list.push_back(b.toJson());
        o["branches"] = std::move(list);
    } else {
        o["branches"] = nullptr;
    }
    return o;
}

StaffMember StaffMember::fromJson(const json::Value& value)
{
    json::RecordReader r(value, "StaffMember");
    StaffMember s;
    s.id = r.requiredString("id");
    s.firstName = r.requiredString("firstName");
    s.lastName = r.requiredString("lastName");
    s.emailAddress = r.requiredString("emailAddress");
    s.posPin = r.optionalString("posPin");
    return s;
}

json::Object StaffMember::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["firstName"] = firstName;
    o["lastName"] = lastName;
    o["emailAddress"] = emailAddress;
    json::putOrNull(o, "posPin", posPin);
    return o;
}

}  // namespace vpos
