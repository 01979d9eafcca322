#pragma once
#include <QString>
#include <QUrl>

#include <vector>

namespace vpos::platform {

enum class HapticKind { Light, Medium, Heavy, Selection, Vibrate };

// Haptic feedback. A desktop till has none, so the real one does nothing.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void feedback(HapticKind kind) = 0;
};

class NoHaptics final : public Haptics {
public:
    void feedback(HapticKind) override {}
};

class RecordingHaptics final : public Haptics {
public:
    void feedback(HapticKind kind) override { calls.push_back(kind); }
    std::vector<HapticKind> calls;
};

// Opens a link in the external browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl& url) = 0;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override
    {
        opened.push_back(url);
        return succeed;
    }
    std::vector<QUrl> opened;
    bool succeed = true;
};

// The application's name and version as the build gives them.
class AppInfo {
public:
    virtual ~AppInfo() = default;
    virtual QString name() const = 0;
    virtual QString version() const = 0;
    // The build number the release was made with; empty when none was given.
    virtual QString buildNumber() const { return {}; }
};

class BuildAppInfo final : public AppInfo {
public:
    QString name() const override;
    QString version() const override;
    QString buildNumber() const override;
};

class FixedAppInfo final : public AppInfo {
public:
    QString name() const override { return appName; }
    QString version() const override { return appVersion; }
    QString buildNumber() const override { return appBuildNumber; }
    QString appName = QStringLiteral("Vaskorine POS");
    QString appVersion = QStringLiteral("1.0.0");
    QString appBuildNumber;
};

// Whether the system asks for a dark appearance.
class SystemAppearance {
public:
    virtual ~SystemAppearance() = default;
    virtual bool prefersDark() const = 0;
};

// Windows: the "AppsUseLightTheme" setting of the user; elsewhere the
// lightness of the platform palette's window colour.
class DesktopAppearance final : public SystemAppearance {
public:
    bool prefersDark() const override;
};

class FixedAppearance final : public SystemAppearance {
public:
    bool prefersDark() const override { return dark; }
    bool dark = false;
};

}  // namespace vpos::platform
