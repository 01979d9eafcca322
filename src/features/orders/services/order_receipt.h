#pragma once
// An invoice handed to the guest again from the orders list: the receipt
// printed once more and the digital-receipt link.
#include "core/json/json.h"
#include "core/services/printing/layouts.h"

#include <QDateTime>
#include <QString>

namespace vpos::orders {

// The receipt of an invoice as GET "/api/pos/order/<id>" answers it, read by
// the same rules as the checkout's first print of it, so that the copy
// prints line for line as the first print did: the invoice's lines with
// their rates, voucher, split payments, billing address, branch head and
// footer. The payment method is the invoice's own (a change of payment shows),
// the staff name that of "staff", else "staffName", else "N/A"; a branch in
// kiosk mode ("isKioskMode") prints no table line; `now` stands in for a
// missing "createdAt". Throws json::FormatError for an answer that is no
// object or a member of the wrong kind.
ReceiptData orderReceipt(const json::Value& answer, const QDateTime& now);

// The SHA-1 digest of the UTF-8 bytes of invoice number, "-" and key, as 40
// lower-case hexadecimal digits.
QString receiptLinkHash(const QString& invoiceNumber, const QString& key);
// baseUrl + "/receipt/" + invoice number + "/" + hash; neither the number nor
// the address is encoded or trimmed.
QString digitalReceiptLink(const QString& baseUrl, const QString& invoiceNumber, const QString& key);

}  // namespace vpos::orders
