#include "app/startup.h"
#include "app/vaskorine_pos_app.h"
#include "core/platform/heap.h"
#include "core/platform/platform.h"
#include "shared/platform/multimedia_sound.h"
#include "shared/theme/app_fonts.h"

int main(int argc, char* argv[])
{
    vpos::platform::configureHeap();
    vpos::platform::readyHeapForStartUp();
    vpos::installErrorHooks();
    vpos::readFontConfigurationAhead();
    vpos::TillApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vaskorine POS"));
    QApplication::setOrganizationName(QStringLiteral("Vaskorine"));

    QString preferencesError;
    vpos::platform::install(vpos::platform::Services::real(&preferencesError));
    vpos::platform::installSound(std::make_shared<vpos::ModuleSound>());  // Qt Multimedia, loaded at the first sound

    vpos::Startup startup = vpos::startUp(preferencesError);
    startup.window->resize(1280, 800);
    // The first page is drawn complete: the window waits (briefly) for the
    // stored sign-in, so it never shows the login for a moment first.
    if (auto* till = qobject_cast<vpos::VaskorinePosApp*>(startup.window.get()))
        till->showWhenReady(std::chrono::milliseconds(1500));
    else
        startup.window->show();
    const int code = app.exec();
    startup.window.reset();
    startup.container.reset();
    return code;
}
