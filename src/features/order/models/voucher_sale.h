#pragma once
// Selling a gift voucher at the voucher seat: the form's rules, the sale
// request, and the voucher receipt built from the back end's answer.
//
// A value voucher is worth a euro amount, a percentage voucher takes a share
// of a later bill: its figure is a percentage between 0 and 100 and never
// printed as euros.
#include "core/json/json.h"
#include "core/services/payment/payment_method.h"
#include "core/services/printing/layouts.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vpos::order {

inline const QString kValueVoucher = QStringLiteral("value");
inline const QString kPercentageVoucher = QStringLiteral("percentage");

// The amount field's text: "," read as ".", anything that is no number 0.
double parseVoucherAmount(const QString& text);

// Why the form cannot be sold (the orange snack bar), or none.
std::optional<QString> voucherSaleRefusal(const QString& type, double amount, const std::optional<PaymentMethod>& method);

struct VoucherSaleInput {
    QString type;             // kValueVoucher or kPercentageVoucher
    double amount = 0;
    QString paymentId;
    QString branchId;         // as the route gives it
    QString staffKey;         // the last segment of the staff id
    QString staffName;
    QString customerName;     // empty: none
    QString customerEmail;    // empty: none
};

// The body of POST /api/pos/voucher/sell; every key present, empty recipient
// fields as null.
json::Object voucherSaleBody(const VoucherSaleInput& input);

struct VoucherReceiptInput {
    json::Value answer;                       // the sale's answer
    QString type;                             // of the voucher sold
    double amount = 0;                        // as the form sent it
    std::optional<QString> paymentMethodName;
    QString staffName;
    std::optional<json::Value> branch;        // the branch details, none when not loaded
    bool kioskMode = false;
    QDateTime now;
};

// The receipt of a sold voucher. Its number is the answer's "invoiceNumber",
// else the code; the amount charged is the answer's "amount", else a value
// voucher's amount. A percentage voucher shows its share in its line ("10 %")
// and charges only what the answer says it charged. Throws json::FormatError
// for an answer field of the wrong type.
ReceiptData voucherReceipt(const VoucherReceiptInput& input);

}  // namespace vpos::order
