#include "core/platform/device.h"

#include "core/config/build_config.h"
#include "core/config/build_number.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>

namespace vpos::platform {

bool DesktopUrlOpener::open(const QUrl& url)
{
    // Only web links leave the till; a "file:" or custom scheme from the back
    // end must not start a program on the machine.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return QDesktopServices::openUrl(url);
}

QString BuildAppInfo::name() const { return QString::fromUtf8(build::kAppName); }
QString BuildAppInfo::version() const { return QString::fromUtf8(build::kVersion); }
QString BuildAppInfo::buildNumber() const { return QString::fromUtf8(build::kBuildNumber); }

bool DesktopAppearance::prefersDark() const
{
#ifdef Q_OS_WIN
    QSettings personalize(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
                          QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (light.isValid())
        return light.toInt() == 0;
#endif
    // The system's palette as it was before the till set its own theme.
    static const bool systemDark = qGuiApp && QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return systemDark;
}

}  // namespace vpos::platform
