/*
 * Routes a cash drawer kick to the network or USB printer, chosen by the connection type that the
 * last init call or setter left behind. Setting up one printer does not drop the other, so both
 * may be held while only the selected one is used. Connections that cannot kick a drawer are
 * logged and give false.
 */
#include "core/services/unified_printer_service.h"

#include "core/services/usb_printer_service.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
constexpr LogCategory lcUnified("UnifiedPrinter");
}  // namespace

void UnifiedPrinterService::initNetworkPrinter(const QString& ipAddress, int port)
{
    // Destroys any earlier printer and builds the new one in its place, so no kick may still be
    // running on the old one.
    m_networkPrinter.emplace(ipAddress, port);
    m_connectionType = PrinterConnectionType::network;
    lcUnified(QStringLiteral("Network printer initialized: ") + ipAddress + QLatin1Char(':') + QString::number(port));
}

void UnifiedPrinterService::initUsbPrinter(std::shared_ptr<UsbPrinterService> usbPrinter)
{
    m_usbPrinter = std::move(usbPrinter);
    m_connectionType = PrinterConnectionType::usb;
    lcUnified(QStringLiteral("USB printer service initialized"));
}

QCoro::Task<bool> UnifiedPrinterService::openCashDrawer(int pin)
{
    switch (m_connectionType) {
    case PrinterConnectionType::network:
        // A facade used without any setup ends here, because its type starts as network while it
        // holds no printer.
        if (!m_networkPrinter) {
            lcUnified(QStringLiteral("openCashDrawer: kein Netzwerk-Drucker konfiguriert."));
            co_return false;
        }
        co_return co_await m_networkPrinter->openCashDrawer(pin);
    case PrinterConnectionType::bluetooth:
        lcUnified(QStringLiteral("openCashDrawer: Bluetooth-Drucker unterstützt keinen Drawer-Kick."));
        co_return false;
    case PrinterConnectionType::usb: {
        // Held here: the kick may outlast the caller's facade.
        const std::shared_ptr<UsbPrinterService> usb = m_usbPrinter;
        if (!usb || !usb->isConnected()) {
            lcUnified(QStringLiteral("openCashDrawer: kein USB-Drucker verbunden."));
            co_return false;
        }
        co_return co_await usb->openCashDrawer(pin);
    }
    case PrinterConnectionType::sunmi:
        lcUnified(QStringLiteral("openCashDrawer: Sunmi-Drucker unterstützt keinen Drawer-Kick."));
        co_return false;
    }
    // Covers a type value that matches none of the cases.
    co_return false;
}

}  // namespace vpos
