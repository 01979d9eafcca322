/*
 * Serialises ordered JSON values with one shared set of dump settings, and reads text back through
 * parse().
 */
#include "core/json/json_writer.h"

namespace vpos::json {

std::string dumpString(const Object& value)
{
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

QByteArray dump(const Object& value)
{
    const std::string text = dumpString(value);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString toQString(const Object& value)
{
    // Without this check get_ref would throw the JSON library's own type_error instead of a
    // FormatError.
    if (!value.is_string())
        throw FormatError(QStringLiteral("JSON"), QString(), QStringLiteral("Text erwartet"));
    return QString::fromStdString(value.get_ref<const std::string&>());
}

Object parseObject(const QByteArray& text)
{
    return parse(text).toObject();
}

}  // namespace vpos::json
