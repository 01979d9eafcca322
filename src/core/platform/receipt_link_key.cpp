/*
 * Finds the receipt-link key in the environment or else in a file, and returns it only when its
 * form is right; otherwise it logs the reason and gives none.
 */
#include "core/platform/receipt_link_key.h"

#include "core/platform/access_token.h"
#include "core/utils/log.h"

#include <QDir>
#include <QFile>

namespace vpos::platform {

namespace {
constexpr LogCategory lcKey("ReceiptLinkKey");
}  // namespace

bool isWellFormedReceiptLinkKey(const QString& key)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (key.size() != kReceiptLinkKeyLength)
        return false;
    for (QChar c : key) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

std::optional<QString> receiptLinkKey()
{
    QString value = qEnvironmentVariable("VASKORINE_RECEIPT_LINK_KEY").trimmed();
    QString source = QStringLiteral("VASKORINE_RECEIPT_LINK_KEY");
    // The file is consulted only when the variable is empty or blank; a malformed variable does
    // not fall back to it. A file that cannot be opened leaves the value empty.
    if (value.isEmpty()) {
        const QString path = QDir(InstallationAccessToken::configFolder()).filePath(QStringLiteral("receipt-link-key"));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            value = QString::fromUtf8(file.readLine()).trimmed();
        // The messages name this source, not the value.
        source = path;
    }
    if (value.isEmpty()) {
        lcKey(QStringLiteral("⚠️ Kein Schlüssel für digitale Rechnungen eingerichtet (") + source + QLatin1Char(')'));
        return std::nullopt;
    }
    if (!isWellFormedReceiptLinkKey(value)) {
        lcKey(QStringLiteral("❌ Schlüssel für digitale Rechnungen hat nicht die Form von %1 Zeichen ohne Leerzeichen (")
                  .arg(kReceiptLinkKeyLength) +
              source + QLatin1Char(')'));
        return std::nullopt;
    }
    return value;
}

}  // namespace vpos::platform
