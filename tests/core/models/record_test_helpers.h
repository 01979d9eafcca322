#pragma once
// Helpers shared by the record tests: reading from text, catching format errors, key
// order and round trips.

#include "core/json/json.h"
#include "core/json/json_writer.h"

#include <QtTest>

namespace vpos::test {

template <class T>
T read(const QByteArray& text)
{
    return T::fromJson(json::parse(text));
}

// "Record.key" of the format error that reading `text` raises, or "" when it reads.
template <class T>
QString failureOf(const QByteArray& text)
{
    try {
        T::fromJson(json::parse(text));
    } catch (const json::FormatError& e) {
        return e.record() + QLatin1Char('.') + e.key();
    }
    return QString();
}

inline QStringList keysOf(const json::Object& object)
{
    QStringList keys;
    for (const auto& item : object.items())
        keys << QString::fromStdString(item.key());
    return keys;
}

// read -> write -> read gives the same record, and writing again gives the same text.
template <class T>
bool roundTrips(const T& record)
{
    const json::Object written = record.toJson();
    const T back = T::fromJson(json::Value::fromObject(written));
    if (!(back == record)) {
        qWarning("round trip changed the record: %s", json::dump(written).constData());
        return false;
    }
    if (json::dump(back.toJson()) != json::dump(written)) {
        qWarning("round trip changed the text: %s", json::dump(written).constData());
        return false;
    }
    return true;
}

}  // namespace vpos::test
