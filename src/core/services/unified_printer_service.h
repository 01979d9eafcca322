#pragma once
// The cash drawer, whatever the till's own printer is attached by. Callers
// make one per drawer kick: set it up for the stored connection, then ask it
// to open the drawer.
//
//   UnifiedPrinterService drawer;
//   if (!ip.isEmpty())
//       drawer.initNetworkPrinter(ip, port);
//   const bool opened = co_await drawer.openCashDrawer(pin);
//
// Hold the object until the kick has completed. No operation throws.
#include "core/services/printer_service.h"
#include "core/services/printing/printer_model.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vpos {

class UsbPrinterService;

class UnifiedPrinterService {
public:
    UnifiedPrinterService() = default;

    // A network printer at that address (TM-M30, so the pulse goes over raw
    // TCP to `port`); the connection becomes network.
    void initNetworkPrinter(const QString& ipAddress, int port);
    // The application's Windows-queue service (usbPrinterServiceProvider);
    // the connection becomes usb. The kick needs it connected.
    void initUsbPrinter(std::shared_ptr<UsbPrinterService> usbPrinter);

    // The pulse 1B 70 m 19 FA through the printer of the connection: pin 0
    // is connector pin 2, any other value pin 5. True when it was sent.
    QCoro::Task<bool> openCashDrawer(int pin);

    PrinterConnectionType connectionType() const { return m_connectionType; }
    const std::optional<PrinterService>& networkPrinter() const { return m_networkPrinter; }
    const std::shared_ptr<UsbPrinterService>& usbPrinter() const { return m_usbPrinter; }
    void setConnectionType(PrinterConnectionType type) { m_connectionType = type; }

private:
    PrinterConnectionType m_connectionType = PrinterConnectionType::network;
    std::optional<PrinterService> m_networkPrinter;
    std::shared_ptr<UsbPrinterService> m_usbPrinter;
};

}  // namespace vpos
