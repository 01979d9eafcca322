/*
 * Keeps one process-wide set of platform services and hands out references into it.
 * Services::real() or Services::fakes() builds a set, install() or a ScopedPlatform puts it in the
 * slot, and the accessors look the slot up on each call, so a swap takes effect at the next
 * access. A set has to be installed before an accessor is used, because a missing service ends the
 * process; caches() has a fallback instead. platform.h comes first because the Q_OS_WIN test
 * relies on Qt's headers.
 */
#include "core/platform/platform.h"

#ifdef Q_OS_WIN
#include "core/platform/windows_process_runner_win.h"
#include "core/platform/windows_spooler_win.h"
#endif

#include <QDir>
#include <QFileInfo>

namespace vpos::platform {

namespace {
Services& slot()
{
    static Services s;
    return s;
}

template <class T>
T& require(const std::shared_ptr<T>& p, const char* what)
{
    // qFatal does not return, so the dereference below is reached only with a service present.
    if (!p)
        qFatal("platform service not installed: %s", what);
    return *p;
}
}  // namespace

Services Services::real(QString* preferencesError)
{
    Services s;
    try {
        const QString path = IniPreferences::defaultFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        s.preferences = std::make_shared<IniPreferences>(path);
    } catch (const PreferencesError& e) {
        if (preferencesError)
            *preferencesError = e.message();
        // A null pointer here would make preferences() end the process later. What is written to
        // this store is gone when the process ends.
        s.preferences = std::make_shared<MemoryPreferences>();
    }
    s.clock = std::make_shared<SystemClock>();
    s.haptics = std::make_shared<NoHaptics>();
    s.urlOpener = std::make_shared<DesktopUrlOpener>();
    s.appInfo = std::make_shared<BuildAppInfo>();
    s.appearance = std::make_shared<DesktopAppearance>();
    s.accessToken = std::make_shared<InstallationAccessToken>();
    s.caches = std::make_shared<ProcessCaches>();
    s.bluetooth = std::make_shared<UnavailableBluetooth>();
    s.sunmiPrinter = std::make_shared<UnavailableSunmiPrinter>();
#ifdef Q_OS_WIN
    s.rawSpooler = std::make_shared<win::WinspoolRawSpooler>();
    s.processRunner = std::make_shared<WindowsProcessRunner>();
#else
    s.rawSpooler = std::make_shared<UnavailableRawSpooler>();
    s.processRunner = std::make_shared<UnavailableProcessRunner>();
#endif
    return s;
}

Services Services::fakes(std::optional<QString> accessToken)
{
    Services s;
    s.preferences = std::make_shared<MemoryPreferences>();
    s.clock = std::make_shared<FakeClock>();
    s.haptics = std::make_shared<RecordingHaptics>();
    s.urlOpener = std::make_shared<RecordingUrlOpener>();
    s.appInfo = std::make_shared<FixedAppInfo>();
    s.appearance = std::make_shared<FixedAppearance>();
    s.accessToken = std::make_shared<FixedAccessToken>(std::move(accessToken));
    s.caches = std::make_shared<ProcessCaches>();
    s.bluetooth = std::make_shared<FakeBluetooth>();
    s.sunmiPrinter = std::make_shared<RecordingSunmiPrinter>();
    s.rawSpooler = std::make_shared<RecordingRawSpooler>();
    s.processRunner = std::make_shared<RecordingProcessRunner>();
    return s;
}

// Dropping the old set can destroy its services, so a reference obtained earlier must not be kept
// across this call.
void install(Services services) { slot() = std::move(services); }
const Services& current() { return slot(); }

Preferences& preferences() { return require(slot().preferences, "preferences"); }
Clock& clock() { return require(slot().clock, "clock"); }
Haptics& haptics() { return require(slot().haptics, "haptics"); }
UrlOpener& urlOpener() { return require(slot().urlOpener, "urlOpener"); }
AppInfo& appInfo() { return require(slot().appInfo, "appInfo"); }
SystemAppearance& appearance() { return require(slot().appearance, "appearance"); }
AccessTokenSource& accessToken() { return require(slot().accessToken, "accessToken"); }
Bluetooth& bluetooth() { return require(slot().bluetooth, "bluetooth"); }
SunmiPrinter& sunmiPrinter() { return require(slot().sunmiPrinter, "sunmiPrinter"); }
RawSpooler& rawSpooler() { return require(slot().rawSpooler, "rawSpooler"); }
ProcessRunner& processRunner() { return require(slot().processRunner, "processRunner"); }

ProcessCaches& caches()
{
    // Code that runs before any services are installed (or in a test without
    // them) still finds a set of caches.
    static ProcessCaches unattached;
    return slot().caches ? *slot().caches : unattached;
}

// Both copies are made before the body overwrites the slot. m_mine shares its objects with the
// slot, so services() reaches the same fakes that the code under test uses.
ScopedPlatform::ScopedPlatform(Services services) : m_mine(services), m_previous(slot())
{
    slot() = std::move(services);
}

// Scopes must end in reverse order: with A opened before B, ending A first would let B put A's
// services back afterwards.
ScopedPlatform::~ScopedPlatform() { slot() = std::move(m_previous); }

}  // namespace vpos::platform
