/*
 * Builds printable receipt data from an invoice answer, and the digital-receipt link from a hash
 * of invoice number and key. The receipt path hands the whole answer to the checkout's builder and
 * then sets the staff name on the result. The link function calls the hash function itself, so its
 * callers pass the plain key.
 */
#include "features/orders/services/order_receipt.h"

#include "features/checkout/services/checkout_receipt.h"
#include "features/checkout/services/receipt_links.h"

#include <QCryptographicHash>

namespace vpos::orders {

ReceiptData orderReceipt(const json::Value& answer, const QDateTime& now)
{
    const json::RecordReader r(answer, "OrderReceipt");
    bool kioskMode = false;
    if (const std::optional<json::Value> branch = r.optionalObject("branch"))
        kioskMode = json::RecordReader(*branch, "Branch").boolean("isKioskMode", false);
    const checkout::ReceiptContext context{.paymentMethodName = r.string("paymentMethod", QStringLiteral("Unbekannt")),
                                           .kioskMode = kioskMode,
                                           .now = now,
                                           .logComponent = "OrdersScreen"};
    ReceiptData receipt = checkout::checkoutReceipt(answer, context, false);

    std::optional<QString> staffName;
    if (const std::optional<json::Value> staff = r.optionalObject("staff"))
        staffName = json::RecordReader(*staff, "Staff").optionalString("name");
    // Set after checkoutReceipt, so this name replaces whatever the builder put there.
    receipt.staffName = staffName ? *staffName : r.string("staffName", QStringLiteral("N/A"));
    return receipt;
}

QString receiptLinkHash(const QString& invoiceNumber, const QString& key)
{
    // The hyphen and the order are part of the digest: number "RE-1001" with key "k" hashes
    // "RE-1001-k".
    const QByteArray text = (invoiceNumber + QLatin1Char('-') + key).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}

QString digitalReceiptLink(const QString& baseUrl, const QString& invoiceNumber, const QString& key)
{
    return checkout::buildReceiptUrl(baseUrl, invoiceNumber, receiptLinkHash(invoiceNumber, key));
}

}  // namespace vpos::orders
