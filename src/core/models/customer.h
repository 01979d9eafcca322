#pragma once
// A customer of the tenant as the customer list gives it. Checkout assigns
// invoices to customers; the table map creates customers for bookings.

#include "core/json/json.h"

#include <QString>

#include <optional>

namespace vpos {

struct Customer {
    QString id;
    QString type = QStringLiteral("private");  // "business" marks a company
    std::optional<QString> companyName;
    std::optional<QString> title;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QString street;
    QString houseNumber;
    QString zip;
    QString city;
    std::optional<QString> email;

    // Every key is optional; a present key holds a text or null. "country", "phone",
    // "taxId", "vatId" and "notes" are checked the same way and not kept.
    static Customer fromJson(const json::Value& value);

    bool isBusiness() const { return type == QLatin1String("business"); }

    // A company by its name ("Firma" without one); a person by title, first and
    // last name, the empty ones left out.
    QString displayName() const;
    // "Street 12, 1010 Wien"; either part may be missing; "" without both.
    QString fullAddress() const;

    bool operator==(const Customer&) const = default;
};

}  // namespace vpos
