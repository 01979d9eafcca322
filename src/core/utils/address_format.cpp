/*
 * Reads zip and city from a JSON address and joins them, with an empty text standing for each
 * missing piece.
 */
#include "core/utils/address_format.h"

namespace vpos {

namespace {

QString textOf(const json::Value& object, std::string_view key)
{
    const std::optional<json::Value> value = object.find(key);
    if (!value || value->isNull())
        return {};
    if (value->isString())
        return value->toString().trimmed();
    return QString::fromUtf8(value->toJsonText()).trimmed();
}

}  // namespace

QString buildCityLine(const std::optional<json::Value>& address)
{
    if (!address || !address->isObject())
        return {};
    const QString zip = textOf(*address, "zip");
    const QString city = textOf(*address, "city");
    if (!zip.isEmpty() && !city.isEmpty())
        return zip + QLatin1Char(' ') + city;
    // At most one part is filled here; with both empty, the empty city is returned.
    return zip.isEmpty() ? city : zip;
}

}  // namespace vpos
