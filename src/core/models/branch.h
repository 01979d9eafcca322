#pragma once
// The branch as the map data describes it.

#include "core/json/json.h"

#include <QString>

namespace vpos {

struct Branch {
    QString id;
    QString name;
    QString address;
    QString zip;
    QString city;
    bool isDefault = false;
    bool isStorage = false;
    bool isKioskMode = false;  // order and checkout screens behave as a kiosk

    static Branch fromJson(const json::Value& value);
    json::Object toJson() const;  // every key
    bool operator==(const Branch&) const = default;
};

}  // namespace vpos
