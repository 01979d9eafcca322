#pragma once
// The printers and the cash drawer as the checkout uses them: a kitchen or
// bar ticket to the printer it belongs to, the guest's receipt to the printer
// the printer choice names, and the drawer pulse through the till's own
// receipt printer. Tests put a recording fake in through
// checkoutDevicesProvider; the till's implementation asks the printer choice
// (PrinterSelectionService) and the stored printer settings.
#include "core/models/pos_settings.h"
#include "core/services/kitchen_ticket_printer.h"
#include "core/services/printing/layouts.h"
#include "core/services/printing/receipt_records.h"
#include "core/state/provider.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vpos {

// The drawer settings of this till.
struct CashDrawerSettings {
    bool enabled = false;                                 // "cash_drawer_enabled"
    int pin = 0;                                          // "cash_drawer_pin": 0 = pin 2, else pin 5
    QString connectionType = QStringLiteral("network");   // "printer_connection_type"
    bool useBackendPrinterSettings = true;                // "use_backend_printer_settings"
    QString printerIp;                                    // "printer_ip"
    int printerPort = 9100;                               // "printer_port"
    bool operator==(const CashDrawerSettings&) const = default;
};

// Where a guest's receipt went.
enum class ReceiptPrinterKind { none, sunmi, usb, bluetooth, network };

// What a receipt does when the Windows queue refuses it: the checkout reports
// the queue's failure; the voucher sale passes the receipt on to the next
// printer of the order (a network printer). With none there, the queue's
// failure is what the caller learns.
enum class WhenQueueRefuses { report, tryNetworkPrinter };

struct ReceiptPrint {
    ReceiptPrinterKind printer = ReceiptPrinterKind::none;  // none: no printer set up anywhere
    bool printed = false;
};

class CheckoutDevices {
public:
    virtual ~CheckoutDevices() = default;

    // Prints one ticket; true when the printer took it. Never throws.
    virtual QCoro::Task<bool> printKitchenTicket(KitchenTicket ticket) = 0;
    // The stored drawer settings. Throws platform::PreferencesError for a
    // store that cannot be read.
    virtual QCoro::Task<CashDrawerSettings> drawerSettings() = 0;
    // Sends the drawer pulse through the till's own printer; true when it
    // was sent. Never throws.
    virtual QCoro::Task<bool> openCashDrawer(CashDrawerSettings settings) = 0;
    // Prints the guest's receipt: on the Windows queue when it is the chosen
    // printer, else on the back end's printer of the invoice, else on this
    // till's network printer. A refusing queue ends the print unless
    // `whenRefused` passes it on. Never throws.
    virtual QCoro::Task<ReceiptPrint> printCustomerReceipt(ReceiptData receipt, std::optional<PrinterInfo> backendPrinter,
                                                           WhenQueueRefuses whenRefused = WhenQueueRefuses::report) = 0;
};

// The till's printers, as the printer choice and the stored settings name them.
class TillCheckoutDevices final : public CheckoutDevices {
public:
    explicit TillCheckoutDevices(state::ProviderContainer& container);

    QCoro::Task<bool> printKitchenTicket(KitchenTicket ticket) override;
    QCoro::Task<CashDrawerSettings> drawerSettings() override;
    QCoro::Task<bool> openCashDrawer(CashDrawerSettings settings) override;
    QCoro::Task<ReceiptPrint> printCustomerReceipt(ReceiptData receipt, std::optional<PrinterInfo> backendPrinter,
                                                   WhenQueueRefuses whenRefused = WhenQueueRefuses::report) override;

private:
    state::ProviderContainer& container() const;
    QPointer<state::ProviderContainer> m_container;
};

extern const state::Provider<std::shared_ptr<CheckoutDevices>> checkoutDevicesProvider;

}  // namespace vpos
