#include "features/checkout/services/checkout_devices.h"

#include "core/config/api_config.h"
#include "core/platform/platform.h"
#include "core/services/printer_service.h"
#include "core/services/printing/printer_transport.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
constexpr LogCategory lcCheckout("CheckoutScreen");
}  // namespace

CashDrawerSettings CashDrawerSettings::fromPreferences()
{
    const platform::Preferences& prefs = platform::preferences();
    CashDrawerSettings settings;
    settings.enabled = prefs.getBool(QStringLiteral("cash_drawer_enabled")).value_or(false);
    settings.pin = int(prefs.getInt(QStringLiteral("cash_drawer_pin")).value_or(0));
    settings.connectionType = prefs.getString(QStringLiteral("printer_connection_type")).value_or(QStringLiteral("network"));
    settings.useBackendPrinterSettings = prefs.getBool(QStringLiteral("use_backend_printer_settings")).value_or(true);
    settings.printerIp = prefs.getString(QStringLiteral("printer_ip")).value_or(QString());
    settings.printerPort = int(prefs.getInt(QStringLiteral("printer_port")).value_or(9100));
    return settings;
}

QByteArray cashDrawerPulse(int pin)
{
    QByteArray pulse("\x1B\x70", 2);
    pulse.append(char(pin == 0 ? 0 : 1));
    pulse.append("\x19\xFA", 2);
    return pulse;
}

QCoro::Task<bool> NetworkCheckoutDevices::printKitchenTicket(KitchenTicket ticket)
{
    if (!ticket.backendPrinter || ticket.backendPrinter->ipAddress.trimmed().isEmpty()) {
        lcCheckout(QStringLiteral("printKitchenLike: backendIp=null → kein Druck für ") + ticket.title);
        co_return false;
    }
    const PrinterInfo& printer = *ticket.backendPrinter;
    const PrinterService service(printer.ipAddress.trimmed(), printer.port, printerModelFromText(printer.model));
    co_return co_await service.printKitchenReceipt(std::move(ticket.items), ticket.staffName, ticket.tableName,
                                                   ticket.dateTime, ticket.title, {.showTableName = true});
}

QCoro::Task<bool> NetworkCheckoutDevices::openCashDrawer(CashDrawerSettings settings)
{
    if (settings.connectionType != QLatin1String("network")) {
        lcCheckout(QStringLiteral("Kassenlade: kein über ") + settings.connectionType +
                   QStringLiteral(" verbundener Drucker verfügbar."));
        co_return false;
    }
    const QString host = settings.printerIp.trimmed();
    if (host.isEmpty()) {
        lcCheckout(QStringLiteral("Kassenlade: keine Drucker-IP gespeichert."));
        co_return false;
    }
    const bool sent = co_await printing::sendToPrinterViaTcp(host, settings.printerPort, cashDrawerPulse(settings.pin),
                                                             printing::PrinterAvailability::effectiveTimeout(host));
    printing::PrinterAvailability::markAvailability(host, sent);
    lcCheckout(sent ? QStringLiteral("✅ Kassenlade geöffnet") : QStringLiteral("❌ Kassenlade konnte nicht geöffnet werden"));
    co_return sent;
}

QCoro::Task<ReceiptPrintOutcome> NetworkCheckoutDevices::printCustomerReceipt(ReceiptData receipt,
                                                                              std::optional<PrinterInfo> backendPrinter)
{
    // The back end's printer wins; else the network printer of this till,
    // when the till uses its own printer settings.
    std::optional<PrinterInfo> printer = backendPrinter;
    if (!printer || printer->ipAddress.trimmed().isEmpty()) {
        printer.reset();
        const platform::Preferences& prefs = platform::preferences();
        const QString ip = prefs.getString(QStringLiteral("printer_ip")).value_or(QString()).trimmed();
        if (!prefs.getBool(QStringLiteral("use_backend_printer_settings")).value_or(true) &&
            prefs.getString(QStringLiteral("printer_connection_type")).value_or(QStringLiteral("network")) == QLatin1String("network") &&
            !ip.isEmpty())
            printer = PrinterInfo{.ipAddress = ip,
                                  .model = prefs.getString(QStringLiteral("printer_model")).value_or(QString()),
                                  .port = int(prefs.getInt(QStringLiteral("printer_port")).value_or(9100))};
    }
    if (!printer)
        co_return ReceiptPrintOutcome::noPrinter;
    lcCheckout(QStringLiteral("Printing receipt on ") + printer->ipAddress + QLatin1Char(':') + QString::number(printer->port));
    receipt.options.logoUrl = ApiConfig::baseUrl() + QStringLiteral("/api/pos/company-logo");
    const PrinterService service(printer->ipAddress.trimmed(), printer->port, printerModelFromText(printer->model));
    const bool printed = co_await service.printReceipt(
        receipt.address, receipt.cityLine, receipt.companyName, receipt.phone, receipt.vatNumber, receipt.subtotal,
        receipt.taxAmount, receipt.total, receipt.receiptNumber, receipt.items, receipt.paymentMethod, receipt.staffName,
        receipt.tableName, receipt.dateTime, receipt.options);
    co_return printed ? ReceiptPrintOutcome::printed : ReceiptPrintOutcome::unreachable;
}

const state::Provider<std::shared_ptr<CheckoutDevices>> checkoutDevicesProvider(
    [](state::Ref&) -> std::shared_ptr<CheckoutDevices> { return std::make_shared<NetworkCheckoutDevices>(); },
    "checkoutDevicesProvider");

}  // namespace vpos
