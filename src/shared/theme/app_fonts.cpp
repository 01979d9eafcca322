#include "shared/theme/app_fonts.h"

#include "core/utils/log.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace vpos {

namespace {
constexpr LogCategory lcMain("Main");
}  // namespace

void loadAppFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    for (const char* path : {":/fonts/DejaVuSans.ttf", ":/fonts/DejaVuSans-Bold.ttf", ":/fonts/MaterialIcons-Regular.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) < 0)
            lcMain(QStringLiteral("⚠️ Schrift nicht geladen: ") + QString::fromLatin1(path));
    }
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPixelSize(14);
    QGuiApplication::setFont(base);
}

}  // namespace vpos
