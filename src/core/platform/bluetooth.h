#pragma once
// The Bluetooth radio, as far as the printer settings use it: whether there is
// one, whether it is switched on, switching it on, and a scan for devices.
// A desktop till has no Bluetooth stack of ours: its stand-in answers "not
// supported" and refuses to scan.
#include "core/error/app_exception.h"

#include <QString>

#include <QCoroTask>

#include <stdexcept>
#include <vector>

namespace vpos::platform {

// A platform facility that this machine does not have. Its text is German, for
// screens that show it behind their own prefix.
class PlatformUnavailableError : public AppException {
public:
    explicit PlatformUnavailableError(const QString& message) : AppException(message) {}
};

enum class BluetoothAdapterState { unknown, unavailable, turningOn, on, turningOff, off };

class Bluetooth {
public:
    virtual ~Bluetooth() = default;

    virtual QCoro::Task<bool> isSupported() = 0;
    virtual QCoro::Task<BluetoothAdapterState> adapterState() = 0;
    // Both throw what the platform reports.
    virtual QCoro::Task<> startScan() = 0;
    virtual QCoro::Task<> stopScan() = 0;
    virtual QCoro::Task<> requestEnable() = 0;
};

// The desktop: no radio. Scanning and switching on throw PlatformUnavailableError.
class UnavailableBluetooth final : public Bluetooth {
public:
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<BluetoothAdapterState> adapterState() override;
    QCoro::Task<> startScan() override;
    QCoro::Task<> stopScan() override;
    QCoro::Task<> requestEnable() override;
};

// Tests: a radio whose answers are set by the test; every call is recorded by
// name ("isSupported", "adapterState", "startScan", "stopScan", "requestEnable").
// A non-empty failure text makes that operation throw it.
class FakeBluetooth final : public Bluetooth {
public:
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<BluetoothAdapterState> adapterState() override;
    QCoro::Task<> startScan() override;
    QCoro::Task<> stopScan() override;
    QCoro::Task<> requestEnable() override;

    bool supported = true;
    BluetoothAdapterState state = BluetoothAdapterState::on;
    QString failState;
    QString failScan;
    QString failEnable;
    std::vector<QString> calls;
};

}  // namespace vpos::platform
