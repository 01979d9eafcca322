/*
 * Resolves the terminal password in a fixed order, environment first, then file, then the built-in
 * constant, and checks whichever text was found once at the end. An ill-formed value from the
 * environment falls straight to the built-in one; the file is not tried after it.
 */
#include "core/platform/zvt_password.h"

#include "core/platform/access_token.h"
#include "core/utils/log.h"

#include <QDir>
#include <QFile>

namespace vpos::platform {

namespace {

constexpr LogCategory lcPassword("ZvtPassword");

bool isWellFormed(const QString& password)
{
    if (password.isEmpty() || password.size() > 6)
        return false;
    for (QChar c : password) {
        // Compares with the ASCII digits, so digits of other scripts, which QChar::isDigit would
        // accept, are turned down.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

}  // namespace

QString zvtDefaultPassword()
{
    QString value = qEnvironmentVariable("VASKORINE_ZVT_PASSWORD").trimmed();
    QString source = QStringLiteral("VASKORINE_ZVT_PASSWORD");
    if (value.isEmpty()) {
        const QString path = QDir(InstallationAccessToken::configFolder()).filePath(QStringLiteral("zvt-password"));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            value = QString::fromUtf8(file.readLine()).trimmed();
        source = path;
    }
    if (value.isEmpty())
        return QString::fromLatin1(kBuiltInZvtPassword);
    if (!isWellFormed(value)) {
        lcPassword(QStringLiteral("❌ ZVT-Passwort ist keine Folge von höchstens sechs Ziffern (") + source
                   + QStringLiteral("); es gilt das voreingestellte"));
        return QString::fromLatin1(kBuiltInZvtPassword);
    }
    return value;
}

}  // namespace vpos::platform
