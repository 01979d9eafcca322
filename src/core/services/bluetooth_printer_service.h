#pragma once
// A Bluetooth receipt printer. The till has no way to connect to one or to
// send it data: the service scans, checks and switches on the radio and
// forgets a connection, and its print answers false. The printer choice never
// hands it out on a desktop till; the settings screen uses it for its
// Bluetooth controls.
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vpos {

class BluetoothPrinterService {
public:
    // A scan through the platform's radio. Its errors reach the caller.
    QCoro::Task<> startScan();
    QCoro::Task<> stopScan();
    // True when the platform has Bluetooth and the radio is on; never throws.
    QCoro::Task<bool> isBluetoothEnabled();
    // Asks the platform to switch the radio on; an error is logged, not thrown.
    QCoro::Task<> requestBluetoothEnable();
    QCoro::Task<> disconnectPrinter();
    // No connection can exist: logs and answers false at once.
    QCoro::Task<bool> printTest();

    bool isConnected() const { return m_connected; }
    // The device the service would print to; nothing fills it.
    const std::optional<QString>& connectedDevice() const { return m_device; }

private:
    std::optional<QString> m_device;
    bool m_connected = false;
};

}  // namespace vpos
