/*
 * Builds the links and texts that bring a digital receipt to the guest. buildReceiptUrl gives the
 * page on the till's server, receiptShareText wraps a link in a message, and channelLink encodes
 * such a message for one application. For the QR code, tenantIdFromServer supplies the optional
 * tenant, encodeReceiptPayload packs it with the invoice data, and communityReceiptLink appends
 * the result to the site's address. The functions keep no state.
 */
#include "features/checkout/services/receipt_links.h"

#include "core/error/exceptions.h"
#include "core/json/json_writer.h"

#include <QUrl>

namespace vpos::checkout {

QString buildReceiptUrl(const QString& baseUrl, const QString& invoice, const QString& hash)
{
    if (hash.isEmpty())
        throw ServiceException(QStringLiteral("Receipt hash not available"));
    return baseUrl + QStringLiteral("/receipt/") + invoice + QLatin1Char('/') + hash;
}

QString receiptShareText(const QString& invoice, const QString& link)
{
    return QStringLiteral("Ihre digitale Rechnung ") + invoice + QStringLiteral(" ist bereit:\n") + link;
}

QString encodeUriComponent(const QString& text)
{
    // Qt already leaves letters, digits and - . _ ~ unencoded; the list adds the other marks that
    // must stay as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

std::optional<QString> channelLink(const QString& channel, const QString& text, const QString& invoice)
{
    if (channel == QLatin1String("whatsapp"))
        return QStringLiteral("whatsapp://send?text=") + encodeUriComponent(text);
    if (channel == QLatin1String("sms"))
        return QStringLiteral("sms:?body=") + encodeUriComponent(text);
    // Subject and body are encoded separately, so an & or = inside the text cannot be taken for
    // the start of another mail field.
    if (channel == QLatin1String("email"))
        return QStringLiteral("mailto:?subject=") + encodeUriComponent(QStringLiteral("Rechnung ") + invoice) +
               QStringLiteral("&body=") + encodeUriComponent(text);
    return std::nullopt;
}

std::optional<QString> tenantIdFromServer(const QString& serverAddress, const QString& tenantDomain)
{
    const QUrl url(serverAddress, QUrl::StrictMode);
    if (!url.isValid() || tenantDomain.isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    // The leading dot makes the match begin at a label border: for the domain "example.app",
    // "a.example.app" fits but "myexample.app" does not.
    const QString suffix = QLatin1Char('.') + tenantDomain.toLower();
    if (!host.endsWith(suffix) || host.size() == suffix.size())
        return std::nullopt;
    // Takes the first label only, so "a.b.example.app" gives "a".
    return host.section(QLatin1Char('.'), 0, 0);
}

QByteArray encodeReceiptPayload(const QString& hash, const QString& invoice, const QString& serverAddress,
                                const std::optional<QString>& tenantId, double amount)
{
    json::Object payload = json::object();
    payload["posBaseUrl"] = serverAddress;
    payload["invoice"] = invoice;
    payload["hash"] = hash;
    payload["amount"] = amount;
    json::putOrNull(payload, "posTenantId", tenantId);
    // The base64url alphabet has no +, / or =, so communityReceiptLink can put the payload into
    // the query without encoding it again.
    return json::dump(payload).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString communityReceiptLink(const QString& siteBase, const QByteArray& payload)
{
    return siteBase + QStringLiteral("/receipt?p=") + QString::fromLatin1(payload);
}

}  // namespace vpos::checkout
