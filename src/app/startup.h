#pragma once
// Start-up of the till: error hooks, preferences, server address, the provider
// container and the root window; or the start-up failure page.
#include "core/state/provider.h"

#include <QApplication>
#include <QWidget>

#include <memory>

namespace vpos {

// The application object: an exception that escapes an event handler is
// logged and the program goes on.
class TillApplication : public QApplication {
public:
    TillApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

struct Startup {
    std::unique_ptr<state::ProviderContainer> container;
    std::unique_ptr<QWidget> window;  // the root window or the failure page
    bool failed = false;
};

// Installs the message hook for framework errors (once per process).
void installErrorHooks();

// Runs the start-up steps on the installed platform services. `preferencesError`
// says why the preferences file could not be read ("" when it could).
Startup startUp(const QString& preferencesError);

}  // namespace vpos
