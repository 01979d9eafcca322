/*
 * Passes scan and radio requests on to the platform's Bluetooth object and logs the outcome. Scan
 * errors go to the caller, while the radio check and the switch-on request catch standard
 * exceptions. The connection members are only ever cleared here.
 */
#include "core/services/bluetooth_printer_service.h"

#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
constexpr LogCategory lcBluetooth("BluetoothPrinter");
}  // namespace

QCoro::Task<> BluetoothPrinterService::startScan()
{
    co_await platform::bluetooth().startScan();
    lcBluetooth(QStringLiteral("Scan started"));
}

QCoro::Task<> BluetoothPrinterService::stopScan()
{
    co_await platform::bluetooth().stopScan();
    lcBluetooth(QStringLiteral("Scan stopped"));
}

QCoro::Task<bool> BluetoothPrinterService::isBluetoothEnabled()
{
    try {
        platform::Bluetooth& radio = platform::bluetooth();
        // Support is asked first, so the adapter state is not queried on a platform without
        // Bluetooth.
        if (!co_await radio.isSupported()) {
            lcBluetooth(QStringLiteral("Bluetooth not supported"));
            co_return false;
        }
        // Any state other than on answers false.
        co_return co_await radio.adapterState() == platform::BluetoothAdapterState::on;
    } catch (const std::exception& e) {
        lcBluetooth(QStringLiteral("Bluetooth check error: ") + errorText(e));
        co_return false;
    }
}

// Finishing without an error does not tell that the radio is on; isBluetoothEnabled answers that.
QCoro::Task<> BluetoothPrinterService::requestBluetoothEnable()
{
    try {
        co_await platform::bluetooth().requestEnable();
    } catch (const std::exception& e) {
        lcBluetooth(QStringLiteral("Enable Bluetooth error: ") + errorText(e));
    }
}

QCoro::Task<> BluetoothPrinterService::disconnectPrinter()
{
    // Clears the service's own members without calling the platform.
    m_connected = false;
    m_device.reset();
    lcBluetooth(QStringLiteral("Disconnected"));
    co_return;
}

QCoro::Task<bool> BluetoothPrinterService::printTest()
{
    lcBluetooth(QStringLiteral("❌ Not connected for test print"));
    co_return false;
}

}  // namespace vpos
