/*
 * Turns the checkout's print and drawer requests into calls on one concrete printer service,
 * picked at the moment of the call. Providers are read through a container this class does not
 * own, so each use first has to find it still alive. Kitchen tickets depend on the station's own
 * printer, while receipts walk a fixed order of printer choices until one branch returns. The
 * drawer works in two steps: the stored settings are loaded first, then handed back in for the
 * pulse.
 */
#include "features/checkout/services/checkout_devices.h"

#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/providers/printer_provider.h"
#include "core/services/bluetooth_printer_service.h"
#include "core/services/printer_selection_service.h"
#include "core/services/printer_service.h"
#include "core/services/sunmi_printer_service.h"
#include "core/services/unified_printer_service.h"
#include "core/services/usb_printer_service.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
constexpr LogCategory lcCheckout("CheckoutScreen");
}  // namespace

TillCheckoutDevices::TillCheckoutDevices(state::ProviderContainer& container) : m_container(&container) {}

// The QPointer turns null once the container is destroyed, so a coroutine resuming after that gets
// a ProviderError here rather than a dangling reference. Call it afresh after each co_await
// instead of keeping the reference.
state::ProviderContainer& TillCheckoutDevices::container() const
{
    if (!m_container)
        throw state::ProviderError("checkout devices used after their container was gone");
    return *m_container;
}

QCoro::Task<bool> TillCheckoutDevices::printKitchenTicket(KitchenTicket ticket)
{
    // An empty ticket gives the same false as a failed print, so the caller cannot tell the two
    // apart from the result.
    if (ticket.items.empty())
        co_return false;
    // A station without a printer of its own prints nowhere, not even on a
    // local printer that takes kitchen and bar tickets.
    if (!ticket.backendPrinter || ticket.backendPrinter->ipAddress.trimmed().isEmpty()) {
        // Reached for an absent printer and also for an address made only of blanks, since "  "
        // trims to empty.
        lcCheckout(QStringLiteral("printKitchenLike: backendIp=null → kein Druck für ") + ticket.title);
        co_return false;
    }
    // Tested directly instead of through container(), so a container that is gone yields false and
    // not an exception.
    if (!m_container)
        co_return false;
    // The vpos:: qualifier is needed: inside the class the member of the same name hides the free
    // function.
    co_return co_await vpos::printKitchenTicket(*m_container, std::move(ticket), lcCheckout.component());
}

QCoro::Task<CashDrawerSettings> TillCheckoutDevices::drawerSettings()
{
    CashDrawerSettings settings;
    settings.enabled = co_await container().future(cashDrawerEnabledProvider);
    settings.pin = co_await container().future(cashDrawerPinProvider);
    settings.connectionType = co_await container().future(savedPrinterConnectionTypeProvider);
    settings.useBackendPrinterSettings = co_await container().future(useBackendPrinterSettingsProvider);
    // A missing address becomes an empty string, which openCashDrawer takes as no network printer.
    settings.printerIp = (co_await container().future(printerIpProvider)).value_or(QString());
    settings.printerPort = co_await container().future(printerPortProvider);
    co_return settings;
}

QCoro::Task<bool> TillCheckoutDevices::openCashDrawer(CashDrawerSettings settings)
{
    // Lives in the coroutine's frame, so it outlasts the awaits below. settings.enabled is not
    // consulted here; whether the drawer should open is the caller's decision.
    UnifiedPrinterService drawer;
    if (settings.connectionType == QLatin1String(printer_connection::usb)) {
        // The application's Windows queue, connected on demand by the printer choice.
        try {
            // Awaited for its effect only, the result is dropped. A std::exception is logged and
            // the pulse is still attempted.
            co_await container().read(printerSelectionServiceProvider)->getUsbIfSelected();
        } catch (const std::exception& error) {
            lcCheckout(QStringLiteral("Kassenlade: ") + errorText(error));
        }
        drawer.initUsbPrinter(container().read(usbPrinterServiceProvider));
    } else if (const QString host = settings.printerIp.trimmed(); !host.isEmpty()) {
        // Every connection type other than usb comes here, and a blank host skips the
        // initialisation.
        drawer.initNetworkPrinter(host, settings.printerPort);
    }
    const bool opened = co_await drawer.openCashDrawer(settings.pin);
    lcCheckout(opened ? QStringLiteral("✅ Kassenlade geöffnet") : QStringLiteral("❌ Kassenlade konnte nicht geöffnet werden"));
    co_return opened;
}

QCoro::Task<ReceiptPrint> TillCheckoutDevices::printCustomerReceipt(ReceiptData receipt, std::optional<PrinterInfo> backendPrinter,
                                                                   WhenQueueRefuses whenRefused)
{
    const std::shared_ptr<PrinterSelectionService> selection = container().read(printerSelectionServiceProvider);
    // A null pointer means this printer is not the chosen one and the search goes on. Moving the
    // receipt is fine here because this branch returns at once.
    if (const std::shared_ptr<SunmiPrinterService> sunmi = co_await selection->getSunmiIfSelected())
        co_return ReceiptPrint{ReceiptPrinterKind::sunmi, co_await sunmi->printReceipt(std::move(receipt))};
    bool queueRefused = false;
    if (const std::shared_ptr<UsbPrinterService> usb = co_await selection->getUsbIfSelected()) {
        lcCheckout(QStringLiteral("Printing receipt on ") + usb->printerName().value_or(QString()));
        // The model the back end names for the receipt printer, else this till's.
        PrinterModel model = PrinterModel::tmM30;
        // Both branches assign, so the initial value never reaches the printer: a back end model
        // of "" falls through to the till's stored one.
        if (backendPrinter && !backendPrinter->model.isEmpty())
            model = printerModelFromText(backendPrinter->model);
        else
            model = co_await container().future(printerModelProvider);
        // The fields are passed without moving them, because the network printer below may still
        // need the whole receipt after a refusal.
        const bool printed = co_await usb->printReceipt(
            receipt.address, receipt.cityLine, receipt.companyName, receipt.phone, receipt.vatNumber, receipt.subtotal,
            receipt.taxAmount, receipt.total, receipt.receiptNumber, receipt.items, receipt.paymentMethod, model,
            receipt.options.qrCodeData, receipt.staffName, receipt.tableName, receipt.dateTime, receipt.options);
        // With printed false, report returns {usb, false} here, while tryNetworkPrinter sets
        // queueRefused and continues down the order.
        if (printed || whenRefused == WhenQueueRefuses::report)
            co_return ReceiptPrint{ReceiptPrinterKind::usb, printed};
        lcCheckout(QStringLiteral("⚠️ Windows queue refused the receipt, passing it on to the next printer"));
        queueRefused = true;
    }
    if (const std::shared_ptr<BluetoothPrinterService> bluetooth = co_await selection->getBluetoothIfSelected())
        co_return ReceiptPrint{ReceiptPrinterKind::bluetooth, co_await bluetooth->printTest()};

    // Named first: GCC 12 destroys a conditional's value passed straight
    // into a coroutine twice.
    std::optional<QString> backendIp;
    std::optional<QString> backendModel;
    std::optional<int> backendPort;
    // Without a back end printer all three stay unset. With one, even an empty address arrives as
    // a set optional holding an empty string, which is not the same as nullopt.
    if (backendPrinter) {
        backendIp = backendPrinter->ipAddress;
        backendModel = backendPrinter->model;
        backendPort = backendPrinter->port;
    }
    const std::optional<SelectedNetworkPrinter> printer =
        co_await selection->getNetworkPrinter(std::move(backendIp), std::move(backendModel), backendPort);
    if (!printer) {
        // After a refusing queue its failure is the news, not a missing printer.
        if (queueRefused)
            co_return ReceiptPrint{ReceiptPrinterKind::usb, false};
        // The default value carries kind none, which keeps "no printer found" distinct from a
        // known printer that failed.
        co_return ReceiptPrint{};
    }
    lcCheckout(QStringLiteral("Printing receipt on ") + printer->ipAddress + QLatin1Char(':') + QString::number(printer->port));
    // Set before the options are passed on, and only on this path; the Sunmi and USB branches use
    // the options as the caller filled them.
    receipt.options.logoUrl = ApiConfig::baseUrl() + QStringLiteral("/api/pos/company-logo");
    const PrinterService service(printer->ipAddress, printer->port, printer->model);
    const bool printed = co_await service.printReceipt(
        receipt.address, receipt.cityLine, receipt.companyName, receipt.phone, receipt.vatNumber, receipt.subtotal,
        receipt.taxAmount, receipt.total, receipt.receiptNumber, receipt.items, receipt.paymentMethod, receipt.staffName,
        receipt.tableName, receipt.dateTime, receipt.options);
    co_return ReceiptPrint{ReceiptPrinterKind::network, printed};
}

// The lambda names its return type because make_shared yields a pointer to the till's class, while
// the provider holds the interface.
const state::Provider<std::shared_ptr<CheckoutDevices>> checkoutDevicesProvider(
    [](state::Ref& ref) -> std::shared_ptr<CheckoutDevices> { return std::make_shared<TillCheckoutDevices>(ref.container()); },
    "checkoutDevicesProvider");

}  // namespace vpos
