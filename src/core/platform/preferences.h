#pragma once
#include "core/error/app_exception.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vpos::platform {

// The preferences store has failed (unreadable file, write refused).
class PreferencesError : public AppException {
public:
    explicit PreferencesError(const QString& message) : AppException(message) {}
};

// The till's small key-value store: server address, device settings, the
// signed-in user and the table map's view choices. Values are strings, whole
// numbers, reals and flags. A getter returns none when the key is absent or
// holds a value that cannot be read as the asked type. Setters and remove()
// throw PreferencesError when the store cannot be written.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual QStringList keys() const = 0;
    virtual bool contains(const QString& key) const = 0;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<qint64> getInt(const QString& key) const = 0;
    virtual std::optional<double> getDouble(const QString& key) const = 0;

    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setInt(const QString& key, qint64 value) = 0;
    virtual void setDouble(const QString& key, double value) = 0;
    virtual void remove(const QString& key) = 0;
};

// QSettings in INI format: "<folder>/preferences.ini". The folder is
// $VASKORINE_PREFS_DIR when set, else the user's application config folder.
// Throws PreferencesError when the file exists but cannot be read.
class IniPreferences final : public Preferences {
public:
    explicit IniPreferences(const QString& filePath);
    ~IniPreferences() override;

    static QString defaultFilePath();
    // The preferences file in `folder`.
    static QString filePathIn(const QString& folder);

    QStringList keys() const override;
    bool contains(const QString& key) const override;
    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;
    std::optional<double> getDouble(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setInt(const QString& key, qint64 value) override;
    void setDouble(const QString& key, double value) override;
    void remove(const QString& key) override;

private:
    void write(const QString& key, const QVariant& value);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// In memory: the fallback when the file cannot be read, and the store of tests. failWrites / failReads make every later write or
// read throw PreferencesError.
class MemoryPreferences final : public Preferences {
public:
    MemoryPreferences() = default;

    QStringList keys() const override;
    bool contains(const QString& key) const override;
    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;
    std::optional<double> getDouble(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setInt(const QString& key, qint64 value) override;
    void setDouble(const QString& key, double value) override;
    void remove(const QString& key) override;

    bool failWrites = false;
    bool failReads = false;
    // The writes made so far (a store that needs none is left alone).
    int writes = 0;

private:
    void checkRead() const;
    void checkWrite();
    std::map<QString, QVariant> m_values;
};

}  // namespace vpos::platform
