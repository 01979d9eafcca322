/*
 * Reads the tenant's settings from JSON and writes them back; both directions name the same seven
 * keys and must be changed together.
 */
#include "core/models/company_settings.h"

#include "core/json/json_writer.h"

namespace vpos {

CompanySettings CompanySettings::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "CompanySettings");
    // Only the id is mandatory: an answer holding nothing else still reads, and toJson gives it
    // back with six nulls.
    return {
        .id = r.requiredString("id"),
        .companyName = r.optionalString("companyName"),
        .logoUrl = r.optionalString("logoUrl"),
        .website = r.optionalString("website"),
        .receiptFooterText = r.optionalString("receiptFooterText"),
        .posAdminPin = r.optionalString("posAdminPin"),
        .heroImageUrl = r.optionalString("heroImageUrl"),
    };
}

json::Object CompanySettings::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    json::putOrNull(o, "companyName", companyName);
    json::putOrNull(o, "logoUrl", logoUrl);
    json::putOrNull(o, "website", website);
    json::putOrNull(o, "receiptFooterText", receiptFooterText);
    // From here on the object holds the admin PIN, so it must not be logged as a whole.
    json::putOrNull(o, "posAdminPin", posAdminPin);
    json::putOrNull(o, "heroImageUrl", heroImageUrl);
    return o;
}

}  // namespace vpos
