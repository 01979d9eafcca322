#pragma once
// A group of sides offered with a product, with its selection rules.

#include "core/json/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vpos {

struct SideGroup {
    QString id;
    QString name;
    bool required = false;
    int minSelect = 0;
    int maxSelect = 1;  // 99 and above: no upper limit
    std::optional<int> freeQuantity;      // chosen sides of the group that cost nothing
    std::optional<double> pricePerExtra;
    QStringList sides;                    // ids of catalogue sides
    std::optional<int> position;

    static SideGroup fromJson(const json::Value& value);
    json::Object toJson() const;

    bool hasNoUpperLimit() const { return maxSelect >= 99; }

    bool operator==(const SideGroup&) const = default;
};

}  // namespace vpos
