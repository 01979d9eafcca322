#pragma once
#include "core/platform/access_token.h"
#include "core/platform/bluetooth.h"
#include "core/platform/clock.h"
#include "core/platform/device.h"
#include "core/platform/preferences.h"
#include "core/platform/process_caches.h"
#include "core/platform/process_runner.h"
#include "core/platform/raw_spooler.h"
#include "core/platform/sunmi_printer.h"

#include <memory>

namespace vpos::platform {

// The platform facilities in use by the process. main() installs the real
// ones; a test installs fakes with ScopedPlatform for its own duration.
struct Services {
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Haptics> haptics;
    std::shared_ptr<UrlOpener> urlOpener;
    std::shared_ptr<AppInfo> appInfo;
    std::shared_ptr<SystemAppearance> appearance;
    std::shared_ptr<AccessTokenSource> accessToken;
    std::shared_ptr<ProcessCaches> caches;  // process-wide caches and registries
    std::shared_ptr<Bluetooth> bluetooth;
    std::shared_ptr<SunmiPrinter> sunmiPrinter;
    std::shared_ptr<RawSpooler> rawSpooler;          // the Windows print spooler
    std::shared_ptr<ProcessRunner> processRunner;    // PowerShell, wmic, cmd

    // Real implementations. The preferences come from the INI file; when it
    // cannot be read, `preferencesError` holds why and an empty in-memory
    // store stands in.
    static Services real(QString* preferencesError = nullptr);
    // Fakes: memory store, fake clock, recording haptics and URL opener, fixed
    // version, light appearance, the given token, a fake Bluetooth radio and a
    // recording Sunmi printer.
    static Services fakes(std::optional<QString> accessToken = std::nullopt);
};

void install(Services services);
const Services& current();

Preferences& preferences();
Clock& clock();
Haptics& haptics();
UrlOpener& urlOpener();
AppInfo& appInfo();
SystemAppearance& appearance();
AccessTokenSource& accessToken();
Bluetooth& bluetooth();
SunmiPrinter& sunmiPrinter();
RawSpooler& rawSpooler();
ProcessRunner& processRunner();

// Installs `services` and puts back what was there before on destruction.
class ScopedPlatform {
public:
    explicit ScopedPlatform(Services services);
    ~ScopedPlatform();
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

    const Services& services() const { return m_mine; }

private:
    Services m_mine;
    Services m_previous;
};

}  // namespace vpos::platform
