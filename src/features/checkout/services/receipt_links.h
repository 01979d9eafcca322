#pragma once
// The digital receipt's links: the receipt page on the till's server, the
// texts handed to WhatsApp, SMS and e-mail, and the QR code's link to the
// customer receipt site with its payload.
#include <QByteArray>
#include <QString>

#include <optional>

namespace vpos::checkout {

// base + "/receipt/" + invoice + "/" + hash. Throws ServiceException
// "Receipt hash not available" for an empty hash.
QString buildReceiptUrl(const QString& baseUrl, const QString& invoice, const QString& hash);

// "Ihre digitale Rechnung {invoice} ist bereit:\n{link}"
QString receiptShareText(const QString& invoice, const QString& link);

// Percent-encoding of one URI component: the UTF-8 bytes, everything but
// letters, digits and - _ . ! ~ * ' ( ) encoded (a blank is %20).
QString encodeUriComponent(const QString& text);

// The link that hands the text to the channel's application: "whatsapp",
// "sms" or "email"; none for any other channel (the share sheet takes it).
std::optional<QString> channelLink(const QString& channel, const QString& text, const QString& invoice);

// The tenant's name when the server's host lies under the operator's
// back-office domain ("gasthaus.vaskorine.app" → "gasthaus"); none for any
// other host or an address that cannot be read.
std::optional<QString> tenantIdFromServer(const QString& serverAddress, const QString& tenantDomain);

// The QR payload: {"posBaseUrl", "invoice", "hash", "amount", "posTenantId"}
// as UTF-8 JSON in base64url without "=".
QByteArray encodeReceiptPayload(const QString& hash, const QString& invoice, const QString& serverAddress,
                                const std::optional<QString>& tenantId, double amount);

// siteBase + "/receipt?p=" + payload.
QString communityReceiptLink(const QString& siteBase, const QByteArray& payload);

}  // namespace vpos::checkout
