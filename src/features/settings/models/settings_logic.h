#pragma once
// What the settings screen works out without widgets: the port rules, the
// demo receipt and its totals, the model labels and the test payment.
#include "core/network/api_client.h"
#include "core/services/payment/payment_terminal_provider.h"
#include "core/services/printing/printer_model.h"
#include "core/services/printing/receipt_records.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vpos {
class PaymentProviderRegistry;
class SumUpBridge;
}  // namespace vpos

namespace vpos::settings {

// A port to save: the trimmed text as a whole number from 1 to 65535.
std::optional<int> portToSave(const QString& text);
// A port to print to: the text as a whole number, 9100 when it is none (no range check).
int portOrDefault(const QString& text);

// "TM-M30", "TM-M20II", "TM-T88VII", "Generischer ESC/POS".
QString printerModelLabel(PrinterModel model);
// The model a back end's text names for the settings' box: its label, or
// "TM-M30 (Default)" without a text.
QString backendModelLabel(const std::optional<QString>& modelText);

// The three lines of the test receipt; each line total includes its sides.
std::vector<ReceiptItem> demoReceiptItems();

struct DemoTotals {
    double total = 0;   // the gross sum of the lines
    double tax = 0;     // the sum of the VAT rows, each rounded to the cent
};
// Gross per line (total; rate 10 when none), VAT per rate from the gross,
// rounded per rate so that the rows on paper add up to the VAT total.
DemoTotals demoTotals(const std::vector<ReceiptItem>& items);

// A test sale of 1,00 € with the order id "test-<ms since the epoch>".
PaymentRequest testPaymentRequest(const QString& title, const QDateTime& now, bool preferTapToPay = false);

// The name of a result's status ("failed", "cancelled", ...), for a result
// without a message.
QString statusName(PaymentTerminalStatus status);

// Whether the back end has switched on at least one card-payment provider:
// Viva, one of the three ZVT terminals (hobex, Global Payments, generic) or
// SumUp. Every settings read is forced and they all run at once; a read that
// fails counts as inactive. Never throws.
QCoro::Task<bool> hasActivePaymentProvider(std::shared_ptr<ApiClient> client,
                                           std::shared_ptr<PaymentProviderRegistry> registry,
                                           std::shared_ptr<SumUpBridge> sumUpBridge);

// The ids of the ZVT terminals the settings show, in their order.
const QStringList& zvtTerminalIds();

}  // namespace vpos::settings
