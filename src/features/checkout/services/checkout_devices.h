#pragma once
// The printers and the cash drawer as the checkout uses them: one kitchen or
// bar ticket to the printer it belongs to, and the drawer pulse through the
// till's own receipt printer. Tests put a recording fake in through
// checkoutDevicesProvider; the till's implementation talks to the network
// printers.
#include "core/models/pos_settings.h"
#include "core/services/printing/layouts.h"
#include "core/services/printing/receipt_records.h"
#include "core/state/provider.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vpos {

struct KitchenTicket {
    QString title;                              // "KÜCHE" or "THEKE"
    std::vector<ReceiptItem> items;
    QString staffName;
    QString tableName;
    QDateTime dateTime;
    std::optional<PrinterInfo> backendPrinter;  // the branch's printer of that station
};

// The drawer settings of this till, from its preferences store.
struct CashDrawerSettings {
    bool enabled = false;                                 // "cash_drawer_enabled"
    int pin = 0;                                          // "cash_drawer_pin": 0 = pin 2, 1 = pin 5
    QString connectionType = QStringLiteral("network");   // "printer_connection_type"
    bool useBackendPrinterSettings = true;                // "use_backend_printer_settings"
    QString printerIp;                                    // "printer_ip"
    int printerPort = 9100;                               // "printer_port"

    // Reads the store; missing keys give the defaults above. Throws
    // platform::PreferencesError when the store cannot be read.
    static CashDrawerSettings fromPreferences();
    bool operator==(const CashDrawerSettings&) const = default;
};

// "ESC p m 25 250": the pulse on pin 2 (m = 0) or pin 5 (m = 1).
QByteArray cashDrawerPulse(int pin);

// How a customer receipt went.
enum class ReceiptPrintOutcome {
    printed,      // the printer took it
    unreachable,  // the printer did not take it
    noPrinter,    // neither the back end nor this till names a printer
};

class CheckoutDevices {
public:
    virtual ~CheckoutDevices() = default;

    // Prints one ticket; true when the printer took it. Never throws.
    virtual QCoro::Task<bool> printKitchenTicket(KitchenTicket ticket) = 0;
    // Sends the drawer pulse through the till's own printer; true when it
    // was sent. Never throws.
    virtual QCoro::Task<bool> openCashDrawer(CashDrawerSettings settings) = 0;
    // Prints the guest's receipt on the back end's printer of the invoice,
    // else on the network printer set up on this till. Never throws.
    virtual QCoro::Task<ReceiptPrintOutcome> printCustomerReceipt(ReceiptData receipt,
                                                                  std::optional<PrinterInfo> backendPrinter) = 0;
};

// The network printers: a ticket goes to the branch's printer of its
// station; the drawer pulse to the printer at the till's own address.
class NetworkCheckoutDevices final : public CheckoutDevices {
public:
    QCoro::Task<bool> printKitchenTicket(KitchenTicket ticket) override;
    QCoro::Task<bool> openCashDrawer(CashDrawerSettings settings) override;
    QCoro::Task<ReceiptPrintOutcome> printCustomerReceipt(ReceiptData receipt,
                                                          std::optional<PrinterInfo> backendPrinter) override;
};

extern const state::Provider<std::shared_ptr<CheckoutDevices>> checkoutDevicesProvider;

}  // namespace vpos
