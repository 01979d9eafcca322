/*
 * Takes the till from installed platform services to a root window, and logs errors on the way and
 * afterwards. startUp() prepares reader and fonts, takes the server address from the preferences,
 * then makes routes, container and window in that order, since the window's constructor already
 * uses the container. A failure around the address only leaves the till without a configured one;
 * a standard exception from another step puts the failure page in the window's place and sets
 * `failed`. Once the event loop runs, TillApplication::notify() catches what event handlers throw.
 */
#include "app/startup.h"

#include "app/vaskorine_pos_app.h"
#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/json/read_off_thread.h"
#include "core/platform/platform.h"
#include "shared/routing/route_table.h"
#include "core/utils/log.h"
#include "shared/theme/app_fonts.h"

#include <QThreadPool>

#include <algorithm>

namespace vpos {

namespace {
constexpr LogCategory lcMain("Main");

void messageHook(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        logLine(QStringLiteral("Framework Error: ") + message);
        logLine(QStringLiteral("Stack: (not available)"));
    } else {
        logLine(message);
    }
    // A fatal message ends the process here, after its lines have been logged.
    if (type == QtFatalMsg)
        abort();
}

// Qt's shared thread pool is sized to the cores. In the till only the
// raster engine uses it (it spreads the spans of large shapes over helper
// threads); the till's own work has its reader. Each helper it starts stays
// for half a minute with its stack and heap: two helpers are plenty.
void limitSharedThreadPool()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // Only ever lowers the limit: eight cores give 2, a single core stays at 1.
    pool->setMaxThreadCount(std::min(pool->maxThreadCount(), 2));
}

}  // namespace

TillApplication::TillApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TillApplication::notify(QObject* receiver, QEvent* event)
{
    // Qt's event loop is not made for exceptions passing through it, so they stop here.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Platform Error: ") + errorText(e));
        logLine(QStringLiteral("Stack: ") + QString::fromUtf8(typeid(e).name()));
    } catch (...) {
        logLine(QStringLiteral("Platform Error: unbekannter Fehler"));
        logLine(QStringLiteral("Stack: (not available)"));
    }
    return true;  // handled: the program goes on
}

void installErrorHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    qInstallMessageHandler(messageHook);
}

Startup startUp(const QString& preferencesError)
{
    Startup s;
    try {
        lcMain(QStringLiteral("Qt widgets initialized"));
        json::prepareReader();
        limitSharedThreadPool();
        loadAppFonts();
        lcMain(QStringLiteral("Platform initialized"));

        try {
            lcMain(QStringLiteral("Loading preferences..."));
            // Thrown so that a file that could not be read takes the same path as a failing read
            // below: logged, no address configured, and start-up goes on.
            if (!preferencesError.isEmpty())
                throw platform::PreferencesError(preferencesError);
            const auto url = platform::preferences().getString(QStringLiteral("server_url"));
            lcMain(QStringLiteral("Preferences loaded"));
            if (url && !url->isEmpty()) {
                ApiConfig::setConfiguredAddress(*url);
                lcMain(QStringLiteral("Server URL loaded: ") + *url);
            } else {
                ApiConfig::setConfiguredAddress(std::nullopt);
                lcMain(QStringLiteral("No server URL configured"));
            }
        } catch (const std::exception& e) {
            lcMain(QStringLiteral("Server config error (using defaults): ") + errorText(e));
            lcMain(QStringLiteral("Stack: ") + QString::fromUtf8(typeid(e).name()));
            ApiConfig::setConfiguredAddress(std::nullopt);
        }

        lcMain(QStringLiteral("Starting app..."));
        installRouteTable();
        s.container = std::make_unique<state::ProviderContainer>();
        // Only a raw pointer is registered. It stays valid when the Startup is moved to the
        // caller, because the container itself does not move; it must be cleared before the
        // container is destroyed on failure, as the handler below does.
        state::ProviderContainer::setCurrent(s.container.get());
        s.window = std::make_unique<VaskorinePosApp>();
    } catch (const std::exception& e) {
        lcMain(QStringLiteral("CRITICAL STARTUP ERROR: ") + errorText(e));
        lcMain(QStringLiteral("Stack: ") + QString::fromUtf8(typeid(e).name()));
        s.window.reset();
        if (s.container)
            state::ProviderContainer::setCurrent(nullptr);
        s.container.reset();
        s.window.reset(makeStartupFailurePage(errorText(e)));
        s.failed = true;
    }
    return s;
}

}  // namespace vpos
