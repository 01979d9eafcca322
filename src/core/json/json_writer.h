#pragma once
// Writing JSON: request bodies and stored JSON are nlohmann `ordered_json` values
// (`json::Object`). Keys stay in the order they are written. A double is written as a
// real even when it is whole (12.0 -> "12.0"), an int as an integer (12 -> "12").
// QString and QStringList can be assigned directly (`body["seatId"] = seatId;`).
//
//   json::Object body = json::object();
//   body["cartId"] = cartId;                               // QString
//   body["items"] = json::arrayOf(items);                  // each item's toJson()
//   json::putIfSet(body, "status", status);                // std::optional: left out when unset
//   json::putOrNull(body, "color", color);                 // std::optional: null when unset
//   const QByteArray text = json::dump(body);              // compact UTF-8

#include "core/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace nlohmann {
template <>
struct adl_serializer<QString> {
    template <class Json>
    static void to_json(Json& j, const QString& s)
    {
        j = s.toStdString();
    }
    template <class Json>
    static void from_json(const Json& j, QString& s)
    {
        s = QString::fromStdString(j.template get_ref<const typename Json::string_t&>());
    }
};
template <>
struct adl_serializer<QStringList> {
    template <class Json>
    static void to_json(Json& j, const QStringList& list)
    {
        j = Json::array();
        for (const QString& s : list)
            j.push_back(s.toStdString());
    }
    template <class Json>
    static void from_json(const Json& j, QStringList& list)
    {
        list.clear();
        for (const auto& item : j)
            list.append(QString::fromStdString(item.template get_ref<const typename Json::string_t&>()));
    }
};
}  // namespace nlohmann

namespace vpos::json {

using Writer = Object;

inline Object object()
{
    return Object::object();
}
inline Object array()
{
    return Object::array();
}

// Writes `value` under `key` only when it is set.
template <class T>
void putIfSet(Object& target, const char* key, const std::optional<T>& value)
{
    if (value)
        target[key] = *value;
}

// Writes `value` under `key`, or null when it is unset.
template <class T>
void putOrNull(Object& target, const char* key, const std::optional<T>& value)
{
    if (value)
        target[key] = *value;
    else
        target[key] = nullptr;
}

// An array of records, each written with its toJson().
template <class T>
Object arrayOf(const std::vector<T>& records)
{
    Object result = Object::array();
    for (const T& record : records)
        result.push_back(record.toJson());
    return result;
}

// Compact UTF-8 text. Never throws: text that cannot be encoded is replaced.
QByteArray dump(const Object& value);
std::string dumpString(const Object& value);

// The text held by a string value; throws FormatError for any other kind.
QString toQString(const Object& value);

// A writable value parsed from JSON text (throws FormatError like parse()).
Object parseObject(const QByteArray& text);

}  // namespace vpos::json
