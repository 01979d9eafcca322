#include "app/startup.h"
#include "core/platform/platform.h"

int main(int argc, char* argv[])
{
    vpos::installErrorHooks();
    vpos::TillApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vaskorine POS"));
    QApplication::setOrganizationName(QStringLiteral("Vaskorine"));

    QString preferencesError;
    vpos::platform::install(vpos::platform::Services::real(&preferencesError));

    vpos::Startup startup = vpos::startUp(preferencesError);
    startup.window->resize(1280, 800);
    startup.window->show();
    const int code = app.exec();
    startup.window.reset();
    startup.container.reset();
    return code;
}
