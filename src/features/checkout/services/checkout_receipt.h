#pragma once
// The guest's receipt of a checkout, read from the back end's answer (the
// invoice) and completed by what the checkout screen knows: its cart when the
// answer carries no lines, the voucher applied on the screen, the payment
// method chosen there and the kiosk flag.
#include "core/json/json.h"
#include "core/models/cart.h"
#include "core/models/pos_settings.h"
#include "core/services/printing/layouts.h"
#include "features/checkout/models/checkout_money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vpos::checkout {

struct ReceiptContext {
    std::vector<CartItem> cartLines;            // the checkout's cart, used when the answer has no lines
    std::optional<QString> voucherCode;         // applied on the screen
    Cents voucherAmount = 0;                    // applied on the screen
    std::optional<QString> paymentMethodName;   // chosen on the screen (none with split payments)
    bool kioskMode = false;                     // no table name on the receipt
    QDateTime now;                              // when the answer has no "createdAt"
    bool voucherNotRedeemed = false;            // the cashier went on without redeeming it: no voucher at all
    const char* logComponent = "CheckoutScreen";  // whose log lines the reading writes
};

// Every field of the receipt but the logo address, which only the network
// printer gets. Throws json::FormatError when a field the receipt reads has
// another JSON type than it should, or "createdAt" is not a time stamp.
ReceiptData checkoutReceipt(const json::Value& answer, const ReceiptContext& context, bool isDepositReturn);

// The back end's receipt printer named in the answer's "printer" (port 9100
// when absent), or none when there is none or its address is empty.
std::optional<PrinterInfo> answerPrinter(const json::Value& answer);

}  // namespace vpos::checkout
