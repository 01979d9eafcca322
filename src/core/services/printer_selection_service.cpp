/*
 * Decides which printer a job may use by reading the saved printer settings from the provider
 * container. The USB path can also change state: it drops a connection to a queue that is no
 * longer saved, reconnects to the saved one and then turns back-end printing off. The USB and
 * Bluetooth paths log a settings error and answer none, while the network path lets it reach the
 * caller. The container may go away during each wait, so it is held weakly and tested again after
 * waits before it is used.
 */
#include "core/services/printer_selection_service.h"

#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/printer_provider.h"
#include "core/services/bluetooth_printer_service.h"
#include "core/services/sunmi_printer_service.h"
#include "core/services/usb_printer_service.h"
#include "core/utils/log.h"

namespace vpos {

namespace {

constexpr LogCategory lcSelection("PrinterSelection");
// Waited after the start of a scan, before the Bluetooth path gives its answer.
constexpr std::chrono::milliseconds kBluetoothReconnectWait{2000};

bool isSaved(const std::optional<QString>& name)
{
    return name && !name->isEmpty();
}

}  // namespace

PrinterSelectionService::PrinterSelectionService(state::ProviderContainer& container) : m_container(&container) {}

// For the calls that use the container at once. The methods that wait several times keep their own
// weak pointer instead.
state::ProviderContainer& PrinterSelectionService::container() const
{
    if (!m_container)
        throw state::ProviderError("printer selection used after its container was gone");
    return *m_container;
}

// No coroutine: the container's task is handed on as it is. When the container is gone, the error
// is therefore thrown by the call itself and not by awaiting the result.
QCoro::Task<bool> PrinterSelectionService::useBackend() const
{
    return container().future(useBackendPrinterSettingsProvider);
}

QCoro::Task<QString> PrinterSelectionService::connectionType() const
{
    return container().future(savedPrinterConnectionTypeProvider);
}

QCoro::Task<bool> PrinterSelectionService::localHandlesKitchenAndBar() const
{
    return container().future(localPrinterHandlesKitchenBarProvider);
}

// Does not touch the container, so it also answers after that is gone.
QCoro::Task<std::shared_ptr<SunmiPrinterService>> PrinterSelectionService::getSunmiIfSelected() const
{
    co_return std::shared_ptr<SunmiPrinterService>();
}

// Works in three stages: read the settings, compare the service's present connection with the
// saved queue, then reconnect if needed. The later stages use only locals of the coroutine, so
// this object may be destroyed while a wait is running.
QCoro::Task<std::shared_ptr<UsbPrinterService>> PrinterSelectionService::getUsbIfSelected() const
{
    // The container, not this object, is what must outlive the waits.
    QPointer<state::ProviderContainer> c = m_container;
    std::optional<QString> savedName;
    try {
        if (!c)
            co_return std::shared_ptr<UsbPrinterService>();
        // The name is read first because the test of the back-end setting below depends on it.
        // After each wait the container is tested before the next read.
        savedName = co_await c->future(savedUsbPrinterDeviceProvider);
        if (!c)
            co_return std::shared_ptr<UsbPrinterService>();
        const QString type = co_await c->future(savedPrinterConnectionTypeProvider);
        if (!c)
            co_return std::shared_ptr<UsbPrinterService>();
        const bool backend = co_await c->future(useBackendPrinterSettingsProvider);
        if (!c)
            co_return std::shared_ptr<UsbPrinterService>();
        // A saved queue lets the Windows queue print even while back-end printing is on.
        if (backend && !isSaved(savedName))
            co_return std::shared_ptr<UsbPrinterService>();
        // Tested even when a queue name is saved: a name left over from an earlier choice does not
        // bring USB back once the connection is "network".
        if (type != QLatin1String(printer_connection::usb))
            co_return std::shared_ptr<UsbPrinterService>();
    } catch (const std::exception& e) {
        lcSelection(QStringLiteral("❌ USB selection error: ") + errorText(e));
        co_return std::shared_ptr<UsbPrinterService>();
    }

    // Needs no test of its own, since nothing has waited since the last one.
    std::shared_ptr<UsbPrinterService> usb = c->read(usbPrinterServiceProvider);
    // The name must be a saved one, because two missing names would compare equal. It is a lambda
    // because the answer can change during a wait and is asked for again after the scan.
    const auto onSavedQueue = [&usb, &savedName] {
        return usb->isConnected() && isSaved(savedName) && usb->printerName() == savedName;
    };
    if (onSavedQueue())
        co_return usb;
    if (usb->isConnected()) {
        // The saved queue was changed or removed on the settings screen since
        // this service connected: the old queue is not printed on any more.
        lcSelection(QStringLiteral("USB printer ") + usb->printerName().value_or(QString())
                    + QStringLiteral(" is no longer the saved printer, disconnecting"));
        co_await usb->disconnectPrinter();
        // Brings the shown connection state in line with the service, if the container outlived
        // the disconnect.
        if (c) {
            c->setState(usbPrinterConnectedProvider, false);
            c->setState(usbPrinterDeviceNameProvider, std::optional<QString>());
        }
    }
    // Comes after the disconnect on purpose: with back-end printing off and the saved name
    // removed, the old queue must still be let go before the answer is none.
    if (!isSaved(savedName))
        co_return std::shared_ptr<UsbPrinterService>();

    const QString name = *savedName;
    lcSelection(QStringLiteral("USB printer not connected, attempting auto-reconnect to: ") + name);
    try {
        const std::vector<UsbPrinterDevice> devices = co_await usb->scanForPrinters();
        // A print that ran alongside may have connected the queue meanwhile;
        // connecting again would drop its connection under it.
        if (onSavedQueue())
            co_return usb;
        const auto found = std::find_if(devices.begin(), devices.end(), [&](const UsbPrinterDevice& d) { return d.name == name; });
        // Caught at the end of this block, so a queue missing from the scan is logged and answered
        // with none like other failures. The name must match exactly.
        if (found == devices.end())
            throw ServiceException(QStringLiteral("Saved USB printer not found"));
        if (!co_await usb->connectToPrinter(*found)) {
            lcSelection(QStringLiteral("❌ Auto-reconnect failed for: ") + name);
            co_return std::shared_ptr<UsbPrinterService>();
        }
        lcSelection(QStringLiteral("✅ Auto-reconnected to USB printer: ") + name);
        if (c) {
            c->setState(usbPrinterConnectedProvider, true);
            c->setState(usbPrinterDeviceNameProvider, std::optional<QString>(name));
        }
        // Stored before the provider is invalidated; the other way round, a reader in between
        // could fetch the old value and keep it.
        co_await saveUseBackendPrinterSettings(false);
        if (c)
            c->invalidate(useBackendPrinterSettingsProvider);
        lcSelection(QStringLiteral("Set use_backend_printer_settings to false"));
        co_return usb;
    } catch (const std::exception& e) {
        lcSelection(QStringLiteral("❌ Auto-reconnect error: ") + errorText(e));
        co_return std::shared_ptr<UsbPrinterService>();
    }
}

// Each path ends in none; the settings only decide whether a scan is started first. The scan needs
// back-end printing off, the connection "bluetooth" and a saved name.
QCoro::Task<std::shared_ptr<BluetoothPrinterService>> PrinterSelectionService::getBluetoothIfSelected() const
{
    QPointer<state::ProviderContainer> c = m_container;
    try {
        // The container is tested before the wait in the same condition, as || evaluates its right
        // side only when the left is false.
        if (!c || co_await c->future(useBackendPrinterSettingsProvider))
            co_return std::shared_ptr<BluetoothPrinterService>();
        if (!c || co_await c->future(savedPrinterConnectionTypeProvider) != QLatin1String(printer_connection::bluetooth))
            co_return std::shared_ptr<BluetoothPrinterService>();
        if (!c)
            co_return std::shared_ptr<BluetoothPrinterService>();
        const std::shared_ptr<BluetoothPrinterService> bluetooth = c->read(bluetoothPrinterServiceProvider);
        const std::optional<QString> name = co_await c->future(savedBluetoothPrinterNameProvider);
        if (!c)
            co_return std::shared_ptr<BluetoothPrinterService>();
        co_await c->future(savedBluetoothPrinterIdProvider);
        if (!isSaved(name))
            co_return std::shared_ptr<BluetoothPrinterService>();
        lcSelection(QStringLiteral("Bluetooth printer not connected, attempting auto-reconnect to: ") + *name);
        // Has its own catch so that a failed scan is logged apart from a failed read of the
        // settings.
        try {
            co_await bluetooth->startScan();
            co_await platform::clock().delay(kBluetoothReconnectWait);
            lcSelection(QStringLiteral("Bluetooth auto-reconnect attempted, check service for connection status"));
        } catch (const std::exception& e) {
            lcSelection(QStringLiteral("❌ Bluetooth auto-reconnect error: ") + errorText(e));
        }
    } catch (const std::exception& e) {
        lcSelection(QStringLiteral("❌ Bluetooth selection error: ") + errorText(e));
    }
    // Nothing on this platform connects a Bluetooth printer.
    co_return std::shared_ptr<BluetoothPrinterService>();
}

// A back-end address is answered before the container is touched, so this works without one and
// whatever the saved connection is. For the till's own printer the settings are read one after
// another, and the first that rules it out ends the search.
QCoro::Task<std::optional<SelectedNetworkPrinter>> PrinterSelectionService::getNetworkPrinter(
    std::optional<QString> backendIp, std::optional<QString> backendModel, std::optional<int> backendPort) const
{
    if (backendIp && !backendIp->isEmpty())
        co_return SelectedNetworkPrinter{*backendIp, backendPort.value_or(kDefaultPrinterPort),
                                         printerModelFromText(backendModel.value_or(QString()))};

    QPointer<state::ProviderContainer> c = m_container;
    // Called anew for each read, so a container that went away during the previous wait raises an
    // error instead of being dereferenced.
    auto live = [&c]() -> state::ProviderContainer& {
        if (!c)
            throw state::ProviderError("printer selection used after its container was gone");
        return *c;
    };
    if (co_await live().future(useBackendPrinterSettingsProvider))
        co_return std::nullopt;
    if (co_await live().future(savedPrinterConnectionTypeProvider) != QLatin1String(printer_connection::network))
        co_return std::nullopt;
    const std::optional<QString> ip = co_await live().future(printerIpProvider);
    const int port = co_await live().future(printerPortProvider);
    // The port alone is not enough: without a stored address there is no printer, whatever port
    // was read.
    if (!ip || ip->isEmpty())
        co_return std::nullopt;
    const PrinterModel model = co_await live().future(printerModelProvider);
    co_return SelectedNetworkPrinter{*ip, port, model};
}

const state::Provider<std::shared_ptr<PrinterSelectionService>> printerSelectionServiceProvider(
    [](state::Ref& ref) { return std::make_shared<PrinterSelectionService>(ref.container()); },
    "printerSelectionServiceProvider");

}  // namespace vpos
