#include "features/checkout/services/checkout_devices.h"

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

const state::Provider<std::shared_ptr<CheckoutDevices>> checkoutDevicesProvider(
    [](state::Ref&) -> std::shared_ptr<CheckoutDevices> { return std::make_shared<NetworkCheckoutDevices>(); },
    "checkoutDevicesProvider");

}  // namespace vpos
