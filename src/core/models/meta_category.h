#pragma once
// A group of categories, shown as a tab above the category row.

#include "core/json/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vpos {

struct MetaCategory {
    QString id;
    QString name;
    std::optional<QString> icon;
    std::optional<QString> color;
    QStringList categoryIds;  // in their order
    int position = 0;
    bool isActive = true;

    static MetaCategory fromJson(const json::Value& value);
    json::Object toJson() const;  // every key, null for unset ones
    bool operator==(const MetaCategory&) const = default;
};

}  // namespace vpos
