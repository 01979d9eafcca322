#pragma once
// Where a print goes. Every print asks, in the order its flow gives, for the
// Sunmi built-in printer, the application's Windows queue ("USB"), a
// Bluetooth printer, then a network printer (the back end's address when the
// caller has one, else this till's own); it stops at the first answer and
// builds the layout for that kind. On a desktop till the Sunmi and Bluetooth
// answers are always none.
//
//   auto selection = container.read(printerSelectionServiceProvider);
//   if (co_await selection->getSunmiIfSelected()) ...
//   if (auto usb = co_await selection->getUsbIfSelected())
//       printed = co_await usb->printReceipt(...);          // connected when returned
//   else if (auto net = co_await selection->getNetworkPrinter(ip, model, port))
//       printed = co_await PrinterService(net->ipAddress, net->port, net->model).printReceipt(...);
//   else
//       showAppToast(..., "Kein Drucker konfiguriert", ToastType::warning);
//
// The service prints nothing and keeps nothing of its own.
#include "core/services/printing/printer_model.h"
#include "core/state/provider.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vpos {

class BluetoothPrinterService;
class SunmiPrinterService;
class UsbPrinterService;

struct SelectedNetworkPrinter {
    QString ipAddress;
    int port = 9100;
    PrinterModel model = PrinterModel::tmM30;
    friend bool operator==(const SelectedNetworkPrinter&, const SelectedNetworkPrinter&) = default;
};

class PrinterSelectionService {
public:
    explicit PrinterSelectionService(state::ProviderContainer& container);

    // The stored settings, as their providers hold them. A provider's error
    // (an unreadable store) reaches the caller.
    QCoro::Task<bool> useBackend() const;
    QCoro::Task<QString> connectionType() const;
    QCoro::Task<bool> localHandlesKitchenAndBar() const;

    // Always none on a desktop till, reading nothing.
    QCoro::Task<std::shared_ptr<SunmiPrinterService>> getSunmiIfSelected() const;
    // The application's Windows-queue service when the queue is the chosen
    // printer: connection "usb", and back-end printing off or a queue name
    // saved. It prints only on the saved queue: a service connected to
    // another queue (the saved one was changed or removed since) is
    // disconnected first. A service that is not connected is first connected
    // to the saved queue (a scan, then a connect); on success back-end
    // printing is switched off in the store. Never throws.
    QCoro::Task<std::shared_ptr<UsbPrinterService>> getUsbIfSelected() const;
    // Always none on a desktop till; with the connection "bluetooth" and a
    // saved name it starts a scan and waits 2 s first. Never throws.
    QCoro::Task<std::shared_ptr<BluetoothPrinterService>> getBluetoothIfSelected() const;
    // A non-empty back-end address wins (port 9100 and the TM-M30 when not
    // given; the model text as the stored key is read). Otherwise this till's
    // printer when back-end printing is off, the connection is "network" and
    // an address is stored. None otherwise.
    QCoro::Task<std::optional<SelectedNetworkPrinter>> getNetworkPrinter(std::optional<QString> backendIp = std::nullopt,
                                                                         std::optional<QString> backendModel = std::nullopt,
                                                                         std::optional<int> backendPort = std::nullopt) const;

private:
    state::ProviderContainer& container() const;

    QPointer<state::ProviderContainer> m_container;
};

extern const state::Provider<std::shared_ptr<PrinterSelectionService>> printerSelectionServiceProvider;

}  // namespace vpos
