/*
 * Finds the access token once, in the constructor, and keeps it only if it passes isWellFormed().
 * The environment variable is tried first, then the file below configFolder(); if neither yields a
 * usable value, the log names the place and m_token stays empty.
 */
#include "core/platform/access_token.h"

#include "core/utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace vpos::platform {

bool AccessTokenSource::isWellFormed(const QString& token)
{
    if (token.size() != 128)
        return false;
    for (QChar c : token) {
        // Upper-case digits are refused, not converted.
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        if (!hex)
            return false;
    }
    return true;
}

QString InstallationAccessToken::configFolder()
{
    const QString fromEnv = qEnvironmentVariable("VASKORINE_INSTALL_CONFIG_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // applicationDirPath() needs an application object; without one, the working directory stands
    // in.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(appDir).filePath(QStringLiteral("config"));
}

InstallationAccessToken::InstallationAccessToken()
{
    QString value = qEnvironmentVariable("VASKORINE_ACCESS_TOKEN").trimmed();
    QString source = QStringLiteral("VASKORINE_ACCESS_TOKEN");
    // A blank variable falls through to the file, but a malformed one does not: it is rejected
    // below.
    if (value.isEmpty()) {
        const QString path = QDir(configFolder()).filePath(QStringLiteral("access-token"));
        QFile file(path);
        // A file that cannot be opened leaves the value empty and is reported like a missing
        // token.
        if (file.open(QIODevice::ReadOnly))
            value = QString::fromUtf8(file.readLine()).trimmed();
        source = path;
    }
    if (value.isEmpty()) {
        log("AccessToken", QStringLiteral("⚠️ Kein Zugangstoken eingerichtet (") + source + QLatin1Char(')'));
        return;
    }
    if (!isWellFormed(value)) {
        log("AccessToken", QStringLiteral("❌ Zugangstoken hat nicht die Form von 128 Hex-Zeichen (") + source + QLatin1Char(')'));
        return;
    }
    m_token = value;
}

}  // namespace vpos::platform
