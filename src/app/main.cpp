#include "core/platform/platform.h"
#include "core/utils/log.h"
#include "shared/theme/app_fonts.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vaskorine POS"));
    QApplication::setOrganizationName(QStringLiteral("Vaskorine"));

    QString preferencesError;
    vpos::platform::install(vpos::platform::Services::real(&preferencesError));
    if (!preferencesError.isEmpty())
        vpos::log("Main", QStringLiteral("⚠️ ") + preferencesError);
    vpos::loadAppFonts();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vaskorine POS"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
