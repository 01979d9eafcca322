#pragma once
// The tenant's settings: company name, logo, website, receipt footer, the admin PIN of
// the administration link and the hero image of the staff selection.

#include "core/json/json.h"

#include <QString>

#include <optional>

namespace vpos {

struct CompanySettings {
    QString id;
    std::optional<QString> companyName;
    std::optional<QString> logoUrl;
    std::optional<QString> website;
    std::optional<QString> receiptFooterText;
    std::optional<QString> posAdminPin;   // never log or show it
    std::optional<QString> heroImageUrl;  // set by the company-settings provider before reading

    static CompanySettings fromJson(const json::Value& value);
    json::Object toJson() const;  // every key, null for unset ones
    bool operator==(const CompanySettings&) const = default;
};

}  // namespace vpos
