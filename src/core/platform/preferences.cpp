/*
 * Implements the key-value store twice: on an INI file through QSettings, and on a map in memory.
 * The INI getters pass the stored value through converters that parse its text, and its setters
 * and remove() all go through write(), which saves at once and checks the outcome. The memory
 * store keeps the type a value was set with and answers only a getter of that same type, so the
 * two differ on mixed types: after setInt of 3, getDouble gives 3.0 from the INI store and none
 * from the memory store.
 */
#include "core/platform/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vpos::platform {

namespace {

// INI stores everything as text; these read a stored value back as the asked type.
std::optional<QString> asString(const QVariant& v)
{
    // QSettings answers an absent key with an invalid QVariant; without this test it would come
    // out as an empty string.
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QStringList)  // "a, b" is read back as a list by QSettings
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

std::optional<bool> asBool(const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt;
    // A flag set in this process can still be held as a bool, while one loaded from the file is
    // text.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString();
    // The match is exact: "True" or "1" gives none, not a guess.
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> asInt(const QVariant& v)
{
    if (!v.isValid() || v.typeId() == QMetaType::Bool)
        return std::nullopt;
    bool ok = false;
    // Going through text covers both a number set in this process and one loaded from the file.
    // "42" gives 42; "12.5", or a number outside the qint64 range, gives none.
    const qint64 n = v.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> asDouble(const QVariant& v)
{
    if (!v.isValid() || v.typeId() == QMetaType::Bool)
        return std::nullopt;
    bool ok = false;
    const double n = v.toString().toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

}  // namespace

struct IniPreferences::Impl {
    explicit Impl(const QString& path) : settings(path, QSettings::IniFormat) {}
    QSettings settings;
};

// QSettings does not throw on a bad file but reports it in status(), so the check here turns that
// into an exception. A file that does not exist yet is no error and gives an empty store.
IniPreferences::IniPreferences(const QString& filePath) : d(std::make_unique<Impl>(filePath))
{
    if (d->settings.status() == QSettings::FormatError)
        throw PreferencesError(QStringLiteral("Einstellungsdatei ist beschädigt: ") + filePath);
    if (d->settings.status() == QSettings::AccessError)
        throw PreferencesError(QStringLiteral("Einstellungsdatei kann nicht gelesen werden: ") + filePath);
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
IniPreferences::~IniPreferences() = default;

QString IniPreferences::defaultFilePath()
{
    // A variable that is set but empty counts as not set.
    QString dir = qEnvironmentVariable("VASKORINE_PREFS_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return filePathIn(dir);
}

QString IniPreferences::filePathIn(const QString& folder) { return QDir(folder).filePath(QStringLiteral("preferences.ini")); }

QStringList IniPreferences::keys() const { return d->settings.allKeys(); }
bool IniPreferences::contains(const QString& key) const { return d->settings.contains(key); }
std::optional<QString> IniPreferences::getString(const QString& key) const { return asString(d->settings.value(key)); }
std::optional<bool> IniPreferences::getBool(const QString& key) const { return asBool(d->settings.value(key)); }
std::optional<qint64> IniPreferences::getInt(const QString& key) const { return asInt(d->settings.value(key)); }
std::optional<double> IniPreferences::getDouble(const QString& key) const { return asDouble(d->settings.value(key)); }

// An invalid QVariant stands for removal, so setters and remove() share the same saving and error
// check.
void IniPreferences::write(const QString& key, const QVariant& value)
{
    if (value.isValid())
        d->settings.setValue(key, value);
    else
        d->settings.remove(key);
    // setValue and remove only change QSettings' memory; without sync() a refused write would not
    // yet show in status().
    d->settings.sync();
    if (d->settings.status() != QSettings::NoError)
        throw PreferencesError("Einstellungen konnten nicht gespeichert werden");
}

void IniPreferences::setString(const QString& key, const QString& value) { write(key, value); }
void IniPreferences::setBool(const QString& key, bool value) { write(key, value); }
void IniPreferences::setInt(const QString& key, qint64 value) { write(key, value); }
// 17 significant digits bring any finite double back exactly: 0.1 is written as
// 0.10000000000000001 and parses to the same value. 3.0 is written as "3", which getInt can read
// too.
void IniPreferences::setDouble(const QString& key, double value) { write(key, QString::number(value, 'g', 17)); }
void IniPreferences::remove(const QString& key) { write(key, QVariant()); }

// --- MemoryPreferences ---

void MemoryPreferences::checkRead() const
{
    if (failReads)
        throw PreferencesError("Einstellungen konnten nicht gelesen werden");
}

void MemoryPreferences::checkWrite()
{
    if (failWrites)
        throw PreferencesError("Einstellungen konnten nicht gespeichert werden");
    // Counted after the check, so a refused write is left out; removing an absent key still
    // counts.
    ++writes;
}

QStringList MemoryPreferences::keys() const
{
    checkRead();
    QStringList out;
    for (const auto& [k, v] : m_values)
        out << k;
    return out;
}

bool MemoryPreferences::contains(const QString& key) const
{
    checkRead();
    return m_values.count(key) > 0;
}

// Each generated getter first honours failReads, then gives none for an absent key, and leaves the
// type test to Conv.
#define VPOS_MEM_GET(Name, Type, Conv)                                          \
    std::optional<Type> MemoryPreferences::Name(const QString& key) const          \
    {                                                                            \
        checkRead();                                                             \
        auto it = m_values.find(key);                                            \
        return it == m_values.end() ? std::nullopt : Conv(it->second);           \
    }

// Typed like a platform store: a string is not a flag, a flag not a number.
static std::optional<QString> memString(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? std::optional<QString>(v.toString()) : std::nullopt;
}
static std::optional<bool> memBool(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool ? std::optional<bool>(v.toBool()) : std::nullopt;
}
static std::optional<qint64> memInt(const QVariant& v)
{
    // LongLong is the type that setInt stores for a qint64; a number stored as the string "5"
    // gives none here, though the INI store would read it as 5.
    return v.typeId() == QMetaType::LongLong ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}
static std::optional<double> memDouble(const QVariant& v)
{
    return v.typeId() == QMetaType::Double ? std::optional<double>(v.toDouble()) : std::nullopt;
}

VPOS_MEM_GET(getString, QString, memString)
VPOS_MEM_GET(getBool, bool, memBool)
VPOS_MEM_GET(getInt, qint64, memInt)
VPOS_MEM_GET(getDouble, double, memDouble)
#undef VPOS_MEM_GET

void MemoryPreferences::setString(const QString& key, const QString& value) { checkWrite(); m_values[key] = value; }
void MemoryPreferences::setBool(const QString& key, bool value) { checkWrite(); m_values[key] = value; }
void MemoryPreferences::setInt(const QString& key, qint64 value) { checkWrite(); m_values[key] = QVariant::fromValue(value); }
void MemoryPreferences::setDouble(const QString& key, double value) { checkWrite(); m_values[key] = value; }
void MemoryPreferences::remove(const QString& key) { checkWrite(); m_values.erase(key); }

}  // namespace vpos::platform
