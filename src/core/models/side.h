#pragma once
// A side dish or extra of the catalogue, with its sub-options.

#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos {

struct SideSubOption {
    QString id;
    QString name;
    std::optional<double> priceModifier;

    static SideSubOption fromJson(const json::Value& value);
    json::Object toJson() const;
    bool operator==(const SideSubOption&) const = default;
};

struct Side {
    QString id;
    QString name;
    double price = 0;
    double tax = 0;  // VAT rate in percent
    std::optional<double> priceModifier;
    std::optional<std::vector<SideSubOption>> subOptions;
    std::optional<QString> subOptionsSelectMode;  // "single" lets one sub-option be chosen
    std::optional<int> subOptionsFreeQuantity;
    std::optional<QString> groupName;

    static Side fromJson(const json::Value& value);
    json::Object toJson() const;

    // Exactly when subOptionsSelectMode is "single"; otherwise several may be chosen.
    bool isSingleSelect() const;
    bool hasSubOptions() const;

    bool operator==(const Side&) const = default;
};

}  // namespace vpos
