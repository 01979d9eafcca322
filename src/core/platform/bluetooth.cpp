#include "core/platform/bluetooth.h"

namespace vpos::platform {

namespace {

const QString& notAvailable()
{
    static const QString text = QStringLiteral("Bluetooth ist auf diesem Gerät nicht verfügbar");
    return text;
}

}  // namespace

QCoro::Task<bool> UnavailableBluetooth::isSupported() { co_return false; }

QCoro::Task<BluetoothAdapterState> UnavailableBluetooth::adapterState() { co_return BluetoothAdapterState::unavailable; }

QCoro::Task<> UnavailableBluetooth::startScan()
{
    throw PlatformUnavailableError(notAvailable());
    // Never reached, but it makes this function a coroutine: without it the exception would leave
    // at the call instead of at co_await.
    co_return;
}

QCoro::Task<> UnavailableBluetooth::stopScan() { co_return; }

QCoro::Task<> UnavailableBluetooth::requestEnable()
{
    throw PlatformUnavailableError(notAvailable());
    co_return;
}

QCoro::Task<bool> FakeBluetooth::isSupported()
{
    calls.push_back(QStringLiteral("isSupported"));
    co_return supported;
}

QCoro::Task<BluetoothAdapterState> FakeBluetooth::adapterState()
{
    // Recorded before the failure check, so calls that throw appear in the list too.
    calls.push_back(QStringLiteral("adapterState"));
    if (!failState.isEmpty())
        throw PlatformUnavailableError(failState);
    co_return state;
}

QCoro::Task<> FakeBluetooth::startScan()
{
    calls.push_back(QStringLiteral("startScan"));
    if (!failScan.isEmpty())
        throw PlatformUnavailableError(failScan);
    co_return;
}

QCoro::Task<> FakeBluetooth::stopScan()
{
    calls.push_back(QStringLiteral("stopScan"));
    co_return;
}

QCoro::Task<> FakeBluetooth::requestEnable()
{
    calls.push_back(QStringLiteral("requestEnable"));
    if (!failEnable.isEmpty())
        throw PlatformUnavailableError(failEnable);
    co_return;
}

}  // namespace vpos::platform
