#pragma once
// This till's printer and cash-drawer settings, the run-time state of its
// local printer, the application's one Windows-queue service, and the branch
// printer the back end names.
//
// Stored keys (preferences store) with their defaults and readers:
//   use_backend_printer_settings       flag, true      useBackendPrinterSettingsProvider
//   printer_connection_type            text, network   savedPrinterConnectionTypeProvider
//   printer_ip                         text, none      printerIpProvider
//   printer_port                       int, 9100       printerPortProvider
//   printer_model                      text, tm-m30    printerModelProvider
//   usb_printer_device                 text, none      savedUsbPrinterDeviceProvider
//   bluetooth_printer_id               text, none      savedBluetoothPrinterIdProvider
//   bluetooth_printer_name             text, none      savedBluetoothPrinterNameProvider
//   local_printer_handles_kitchen_bar  flag, true      localPrinterHandlesKitchenBarProvider
//   cash_drawer_enabled                flag, false     cashDrawerEnabledProvider
//   cash_drawer_pin                    int, 0          cashDrawerPinProvider
//
// A key provider keeps the value of its first read until it is invalidated;
// the write functions only change the store. A writer that wants readers to
// see the new value invalidates the provider of each key it wrote:
//
//   co_await savePrinterConfig(ip, port);
//   container.invalidate(printerIpProvider);
//   container.invalidate(printerPortProvider);
//   container.invalidate(savedPrinterConnectionTypeProvider);
//
// A store that cannot be read or written, or a stored value of another kind
// than the key's, reaches the caller as platform::PreferencesError (a key
// provider then completes with that error).
#include "core/json/json.h"
#include "core/services/bluetooth_printer_service.h"
#include "core/services/printer_service.h"
#include "core/services/printing/printer_model.h"
#include "core/services/usb_printer_service.h"
#include "core/state/provider.h"

#include <QString>

#include <memory>
#include <optional>

namespace vpos {

namespace printer_keys {
inline constexpr const char* useBackendPrinterSettings = "use_backend_printer_settings";
inline constexpr const char* printerConnectionType = "printer_connection_type";
inline constexpr const char* printerIp = "printer_ip";
inline constexpr const char* printerPort = "printer_port";
inline constexpr const char* printerModel = "printer_model";
inline constexpr const char* usbPrinterDevice = "usb_printer_device";
inline constexpr const char* bluetoothPrinterId = "bluetooth_printer_id";
inline constexpr const char* bluetoothPrinterName = "bluetooth_printer_name";
inline constexpr const char* localPrinterHandlesKitchenBar = "local_printer_handles_kitchen_bar";
inline constexpr const char* cashDrawerEnabled = "cash_drawer_enabled";
inline constexpr const char* cashDrawerPin = "cash_drawer_pin";
}  // namespace printer_keys

// The stored connection texts. Any other stored text matches none of them.
namespace printer_connection {
inline constexpr const char* network = "network";
inline constexpr const char* usb = "usb";
inline constexpr const char* bluetooth = "bluetooth";
}  // namespace printer_connection

inline constexpr int kDefaultPrinterPort = 9100;

// --- stored keys ----------------------------------------------------------------

extern const state::FutureProvider<bool> useBackendPrinterSettingsProvider;
extern const state::FutureProvider<QString> savedPrinterConnectionTypeProvider;
extern const state::FutureProvider<std::optional<QString>> printerIpProvider;
extern const state::FutureProvider<int> printerPortProvider;
// Exact key texts only: "TM-M20II" or an unknown text read as the TM-M30.
extern const state::FutureProvider<PrinterModel> printerModelProvider;
extern const state::FutureProvider<std::optional<QString>> savedUsbPrinterDeviceProvider;
extern const state::FutureProvider<std::optional<QString>> savedBluetoothPrinterIdProvider;
extern const state::FutureProvider<std::optional<QString>> savedBluetoothPrinterNameProvider;
// Kitchen and bar tickets may go to the local printer instead of the branch's printers.
extern const state::FutureProvider<bool> localPrinterHandlesKitchenBarProvider;
extern const state::FutureProvider<bool> cashDrawerEnabledProvider;
// 0: drawer on connector pin 2 ("Pin 2"); any other value: pin 5 ("Pin 5").
extern const state::FutureProvider<int> cashDrawerPinProvider;

// --- writers (none invalidates a provider) ---------------------------------------

QCoro::Task<> savePrinterConnectionType(QString type);
QCoro::Task<> savePrinterModel(PrinterModel model);
// printer_ip, printer_port, and the connection "network".
QCoro::Task<> savePrinterConfig(QString ip, int port);
QCoro::Task<> saveUseBackendPrinterSettings(bool useBackend);
// usb_printer_device, the connection "usb", and back-end printing off.
QCoro::Task<> saveUsbPrinterConfig(QString deviceName);
QCoro::Task<> clearUsbPrinterConfig();
QCoro::Task<> clearBluetoothPrinterConfig();
QCoro::Task<> saveCashDrawerPin(int pin);
QCoro::Task<> saveCashDrawerEnabled(bool enabled);
QCoro::Task<> saveLocalPrinterHandlesKitchenBar(bool handles);

// --- run-time state of the local printer (published, not stored) -------------------

extern const state::StateProvider<bool> usbPrinterConnectedProvider;
extern const state::StateProvider<std::optional<QString>> usbPrinterDeviceNameProvider;
extern const state::StateProvider<bool> bluetoothPrinterConnectedProvider;
extern const state::StateProvider<std::optional<QString>> bluetoothPrinterDeviceNameProvider;

// --- services -----------------------------------------------------------------------

// The application's one Windows-queue service: created on first use, never
// replaced. It prints every receipt and ticket on the queue and carries the
// drawer kick.
extern const state::Provider<std::shared_ptr<UsbPrinterService>> usbPrinterServiceProvider;
extern const state::Provider<std::shared_ptr<BluetoothPrinterService>> bluetoothPrinterServiceProvider;

// The till's own network printer: none while printer_ip is not loaded, failed
// to load, absent or empty; otherwise a printer on the stored port (9100 until
// loaded) with the stored model (TM-M30 until loaded). Made again when one of
// the three changes.
extern const state::Provider<std::optional<PrinterService>> printerServiceProvider;

// --- per branch ---------------------------------------------------------------------

// The key a branch id is requested and cached under: "/branch/wien" and
// "wien" both give "wien".
QString branchKey(const QString& branchId);

// A family of asynchronous values per branch whose members are keyed by
// branchKey(): both id forms name one member.
template <class T>
class BranchFutureFamily {
public:
    using Create = std::function<QCoro::Task<T>(state::Ref, QString)>;
    BranchFutureFamily(Create create, QString name) : m_family(std::move(create), std::move(name)) {}

    state::FutureProvider<T> operator()(const QString& branchId) const { return m_family(branchKey(branchId)); }
    const typename state::FutureProvider<T>::Def* def() const { return m_family.def(); }
    // Tests: `create` gets the branch key.
    state::Override overrideWith(Create create) const { return m_family.overrideWith(std::move(create)); }

private:
    state::FutureProviderFamily<T, QString> m_family;
};

// The back end's details of a branch ("name", "address", "zip", "city",
// "phone", "uid", "vatNo", "printer" with "ipAddress", "port", "model", ...).
// None when they cannot be loaded (logged "[BranchDetailsProvider] ..."):
// the failure is kept like a result, for the application's life.
extern const BranchFutureFamily<std::optional<json::Value>> branchDetailsProvider;

// The printer for a branch's tickets. With back-end printing on: the
// "printer" of the branch details (none without details, without "printer" or
// with an empty "ipAddress"; "port" 9100 and "model" this till's model when
// absent); a value of the wrong JSON kind fails with json::FormatError. With
// back-end printing off: printerServiceProvider's value.
extern const BranchFutureFamily<std::optional<PrinterService>> branchPrinterServiceProvider;

}  // namespace vpos
