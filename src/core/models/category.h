#pragma once
// A product category of the catalogue.

#include "core/json/json.h"

#include <QString>

#include <optional>

namespace vpos {

struct Category {
    QString id;
    QString name;
    std::optional<QString> icon;   // a short text shown before the name on the category's tab
    std::optional<QString> color;  // "#RRGGBB"
    int position = 0;
    bool isActive = true;
    std::optional<QString> defaultCourseSequenceId;

    static Category fromJson(const json::Value& value);
    json::Object toJson() const;  // every key, null for unset ones
    bool operator==(const Category&) const = default;
};

}  // namespace vpos
