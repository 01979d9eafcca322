/*
 * Reads a customer from JSON, with defaults in place of missing texts, and joins the filled parts
 * into a display name and an address line.
 */
#include "core/models/customer.h"

#include <QStringList>

namespace vpos {

Customer Customer::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "Customer");
    Customer customer{
        .id = r.string("id", QString()),
        .type = r.string("type", QStringLiteral("private")),
        .companyName = r.optionalString("companyName"),
        .title = r.optionalString("title"),
        .firstName = r.optionalString("firstName"),
        .lastName = r.optionalString("lastName"),
        .street = r.string("street", QString()),
        .houseNumber = r.string("houseNumber", QString()),
        .zip = r.string("zip", QString()),
        .city = r.string("city", QString()),
        .email = r.optionalString("email"),
    };
    // Checked after the record is built, so a fault in a kept key is reported before one in these.
    r.checkOptional("country", json::Kind::String);
    r.checkOptional("phone", json::Kind::String);
    r.checkOptional("taxId", json::Kind::String);
    r.checkOptional("vatId", json::Kind::String);
    r.checkOptional("notes", json::Kind::String);
    return customer;
}

QString Customer::displayName() const
{
    if (isBusiness())
        return companyName.value_or(QStringLiteral("Firma"));
    QStringList parts;
    // Unset and empty parts are both skipped, so a title and a last name without a first name are
    // still joined by a single blank.
    for (const auto* part : {&title, &firstName, &lastName}) {
        if (*part && !(*part)->isEmpty())
            parts << **part;
    }
    return parts.join(QLatin1Char(' '));
}

QString Customer::fullAddress() const
{
    QStringList parts;
    // A house number without a street is dropped.
    if (!street.isEmpty())
        parts << (houseNumber.isEmpty() ? street : street + QLatin1Char(' ') + houseNumber);
    // With zip "1010" and no city the join leaves "1010 ", and trimmed() takes off the trailing
    // blank.
    if (!zip.isEmpty() || !city.isEmpty())
        parts << ((zip.isEmpty() ? QString() : zip + QLatin1Char(' ')) + city).trimmed();
    return parts.join(QStringLiteral(", "));
}

}  // namespace vpos
