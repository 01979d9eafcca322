/*
 * Reads the voucher form's amount, names the first reason against a sale, builds the request body
 * and turns the answer into a receipt. The functions share no state. Value and percentage vouchers
 * use the same amount field, so voucherReceipt looks at the type before it treats that figure as
 * money.
 */
#include "features/order/models/voucher_sale.h"

#include "core/json/json_writer.h"
#include "core/utils/address_format.h"


#include <cmath>

namespace vpos::order {

namespace {

// 10 -> "10", 12.5 -> "12,5".
QString percentText(double value)
{
    // Two fixed decimals guarantee a point in the text, and that point stops the loop: "10.00"
    // shrinks to "10." and keeps the zero of the 10.
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    // A text of blanks counts as missing; other text comes back trimmed.
    return text && !text->trimmed().isEmpty() ? std::optional<QString>(text->trimmed()) : std::nullopt;
}

}  // namespace

double parseVoucherAmount(const QString& text)
{
    bool ok = false;
    const double value = QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // Qt also accepts "inf" and "nan" as numbers, so a successful conversion alone is not enough.
    return ok && std::isfinite(value) ? value : 0.0;
}

std::optional<QString> voucherSaleRefusal(const QString& type, double amount, const std::optional<PaymentMethod>& method)
{
    // The checks run in a fixed order and stop at the first hit, so a missing payment method is
    // reported before a bad amount.
    if (!method)
        return QStringLiteral("Bitte Zahlungsmethode auswählen");
    // Written as a negation so that NaN is refused as well; the 0 that parseVoucherAmount gives
    // for unreadable text ends here too.
    if (!(amount > 0))
        return QStringLiteral("Bitte einen gültigen Betrag eingeben");
    // A share of a bill above the whole bill would pay the guest.
    if (type == kPercentageVoucher && amount > 100)
        return QStringLiteral("Ein Prozentgutschein kann höchstens 100 % betragen");
    return std::nullopt;
}

json::Object voucherSaleBody(const VoucherSaleInput& input)
{
    json::Object body = json::object();
    body["type"] = input.type;
    body["amount"] = input.amount;
    body["paymentId"] = input.paymentId;
    // The branch id and the staff key must come without these prefixes, or they would stand twice.
    body["branchId"] = QStringLiteral("/branch/") + input.branchId;
    body["staffId"] = QStringLiteral("/staff/") + input.staffKey;
    body["staffName"] = input.staffName;
    json::putOrNull(body, "customerName", input.customerName.isEmpty() ? std::nullopt : std::optional<QString>(input.customerName));
    json::putOrNull(body, "customerEmail",
                    input.customerEmail.isEmpty() ? std::nullopt : std::optional<QString>(input.customerEmail));
    return body;
}

ReceiptData voucherReceipt(const VoucherReceiptInput& input)
{
    const json::RecordReader r(input.answer, "VoucherSale");
    // An empty code is tolerated: the number below falls back to "N/A" and the notes to "-".
    const QString code = r.string("code", QString()).trimmed();
    const bool percentage = input.type == kPercentageVoucher;
    // What the guest paid: the back end's figure; a value voucher costs its value.
    const std::optional<double> charged = r.optionalNumber("amount");
    // Without a charged figure a percentage voucher costs 0, because its amount is a share: 10 %
    // must not appear as 10 euros.
    const double paid = charged ? *charged : (percentage ? 0.0 : input.amount);

    ReceiptData receipt;
    receipt.receiptNumber = r.optionalString("invoiceNumber").value_or(code.isEmpty() ? QStringLiteral("N/A") : code);
    receipt.tableName = QStringLiteral("Gutscheinverkauf");
    receipt.staffName = input.staffName.isEmpty() ? QStringLiteral("N/A") : input.staffName;
    receipt.subtotal = paid;
    receipt.taxAmount = 0.0;
    receipt.total = paid;
    receipt.paymentMethod = input.paymentMethodName.value_or(QStringLiteral("Unbekannt"));
    receipt.dateTime = input.now;

    QString notes = code.isEmpty() ? QStringLiteral("-") : QStringLiteral("Gutschein-Code: ") + code;
    if (percentage)
        notes += QStringLiteral(" · Rabatt ") + percentText(input.amount) + QStringLiteral(" %");
    // Trimming removes the blank left behind "Gutschein" when there is no code.
    receipt.items.push_back({.productName = (QStringLiteral("Gutschein ") + code).trimmed(),
                             .quantity = 1,
                             .unitPrice = paid,
                             .totalPrice = paid,
                             .notes = notes,
                             .modifiers = std::vector<ReceiptSide>{}});

    // Without usable branch details the receipt is still made, and the company fields keep their
    // defaults.
    if (input.branch && input.branch->isObject()) {
        const json::RecordReader b(*input.branch, "BranchDetails");
        receipt.companyName = b.optionalString("name");
        receipt.address = b.optionalString("address");
        receipt.phone = b.optionalString("phone");
        // A blank "uid" counts as missing, so "vatNo" can take its place.
        receipt.vatNumber = nonEmpty(b.optionalString("uid")) ? b.optionalString("uid") : b.optionalString("vatNo");
        receipt.cityLine = buildCityLine(input.branch);
    }
    receipt.options.receiptFooterText = QStringLiteral("Bitte Gutschein-Code auf die Karte schreiben.");
    receipt.options.showTableName = !input.kioskMode;
    return receipt;
}

}  // namespace vpos::order
