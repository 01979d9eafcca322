/*
 * Turns stored preferences into providers and decides which network printer a branch prints on.
 * Each key provider runs one of three typed readers, which give the default or none for an absent
 * key and throw for a value of another kind. printerServiceProvider combines ip, port and model
 * into the till's own printer. branchPrinterServiceProvider sits on top: the back-end flag sends
 * it either to that printer or to the branch details fetched over the API. The save and clear
 * functions go straight to the preferences and bypass the providers.
 */
#include "core/providers/printer_provider.h"

#include "core/auth/user.h"
#include "core/error/exceptions.h"
#include "core/models/printer_port.h"
#include "core/network/api_client.h"
#include "core/platform/platform.h"
#include "core/services/bluetooth_printer_service.h"
#include "core/services/usb_printer_service.h"
#include "core/utils/log.h"

#include <QUrl>

#include <cmath>
#include <limits>

namespace vpos {

namespace {

constexpr LogCategory lcBranchDetails("BranchDetailsProvider");

// The keys are plain ASCII constants, so reading them as Latin-1 loses nothing.
QString keyText(const char* key)
{
    return QString::fromLatin1(key);
}

// A stored value of another kind than the key's is an error, not a default.
[[noreturn]] void wrongKind(const char* key)
{
    throw platform::PreferencesError(QStringLiteral("Einstellung \"") + QString::fromUtf8(key)
                                     + QStringLiteral("\" hat einen Wert der falschen Art"));
}

// getBool() without a value leaves two cases open, and contains() tells them apart: an absent key
// gives the fallback, a present one holds another kind and throws.
bool readFlag(const char* key, bool fallback)
{
    const auto& prefs = platform::preferences();
    if (const auto value = prefs.getBool(keyText(key)))
        return *value;
    if (prefs.contains(keyText(key)))
        wrongKind(key);
    return fallback;
}

// Takes no fallback, so each caller chooses its own. A stored empty text comes back as a text, not
// as none.
std::optional<QString> readText(const char* key)
{
    const auto& prefs = platform::preferences();
    if (const auto value = prefs.getString(keyText(key)))
        return value;
    if (prefs.contains(keyText(key)))
        wrongKind(key);
    return std::nullopt;
}

int readInt(const char* key, int fallback)
{
    const auto& prefs = platform::preferences();
    if (const auto value = prefs.getInt(keyText(key))) {
        // Refused before the cast, which would otherwise wrap: with a 32-bit int, a stored
        // 4294976396 would turn into 9100 and pass for a real setting.
        if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
            wrongKind(key);
        return int(*value);
    }
    if (prefs.contains(keyText(key)))
        wrongKind(key);
    return fallback;
}

// T is named by the caller and Read is deduced. The read runs inside the coroutine, so its
// exception becomes the provider's error. The Ref goes unused: no other provider's change triggers
// a new read.
template <class T, class Read>
state::FutureProvider<T> keyProvider(Read read, const char* name)
{
    return state::FutureProvider<T>([read](state::Ref) -> QCoro::Task<T> { co_return read(); }, QString::fromLatin1(name));
}

// The current value of a key provider, none while it loads or after it failed.
template <class T>
const T* loaded(const state::AsyncValue<T>& value)
{
    // The pointer leads into `value`, so the caller must keep that object alive while using it.
    // The error is tested first, so a value held beside an error does not count.
    return value.hasError() ? nullptr : value.valueOrNull();
}

}  // namespace

// --- stored keys ----------------------------------------------------------------

const state::FutureProvider<bool> useBackendPrinterSettingsProvider = keyProvider<bool>(
    [] { return readFlag(printer_keys::useBackendPrinterSettings, true); }, "useBackendPrinterSettingsProvider");

// Only an absent key becomes "network"; a stored empty or unknown text passes through unchanged.
const state::FutureProvider<QString> savedPrinterConnectionTypeProvider = keyProvider<QString>(
    [] { return readText(printer_keys::printerConnectionType).value_or(QString::fromLatin1(printer_connection::network)); },
    "savedPrinterConnectionTypeProvider");

const state::FutureProvider<std::optional<QString>> printerIpProvider = keyProvider<std::optional<QString>>(
    [] { return readText(printer_keys::printerIp); }, "printerIpProvider");

const state::FutureProvider<int> printerPortProvider = keyProvider<int>(
    [] { return readInt(printer_keys::printerPort, kDefaultPrinterPort); }, "printerPortProvider");

// An absent key is parsed as an empty text and so gets the same model as any text
// printerModelFromText() does not know.
const state::FutureProvider<PrinterModel> printerModelProvider = keyProvider<PrinterModel>(
    [] { return printerModelFromText(readText(printer_keys::printerModel).value_or(QString())); }, "printerModelProvider");

const state::FutureProvider<std::optional<QString>> savedUsbPrinterDeviceProvider = keyProvider<std::optional<QString>>(
    [] { return readText(printer_keys::usbPrinterDevice); }, "savedUsbPrinterDeviceProvider");

const state::FutureProvider<std::optional<QString>> savedBluetoothPrinterIdProvider = keyProvider<std::optional<QString>>(
    [] { return readText(printer_keys::bluetoothPrinterId); }, "savedBluetoothPrinterIdProvider");

const state::FutureProvider<std::optional<QString>> savedBluetoothPrinterNameProvider = keyProvider<std::optional<QString>>(
    [] { return readText(printer_keys::bluetoothPrinterName); }, "savedBluetoothPrinterNameProvider");

const state::FutureProvider<bool> localPrinterHandlesKitchenBarProvider = keyProvider<bool>(
    [] { return readFlag(printer_keys::localPrinterHandlesKitchenBar, true); }, "localPrinterHandlesKitchenBarProvider");

const state::FutureProvider<bool> cashDrawerEnabledProvider = keyProvider<bool>(
    [] { return readFlag(printer_keys::cashDrawerEnabled, false); }, "cashDrawerEnabledProvider");

const state::FutureProvider<int> cashDrawerPinProvider = keyProvider<int>(
    [] { return readInt(printer_keys::cashDrawerPin, 0); }, "cashDrawerPinProvider");

// --- writers ------------------------------------------------------------------------

QCoro::Task<> savePrinterConnectionType(QString type)
{
    platform::preferences().setString(keyText(printer_keys::printerConnectionType), type);
    co_return;
}

QCoro::Task<> savePrinterModel(PrinterModel model)
{
    platform::preferences().setString(keyText(printer_keys::printerModel), printerModelText(model));
    co_return;
}

QCoro::Task<> savePrinterConfig(QString ip, int port)
{
    auto& prefs = platform::preferences();
    // Three separate writes, with the connection last: if storing the ip or port throws, the till
    // does not switch to "network". The back-end flag is left as it is, unlike in
    // saveUsbPrinterConfig().
    prefs.setString(keyText(printer_keys::printerIp), ip);
    prefs.setInt(keyText(printer_keys::printerPort), port);
    prefs.setString(keyText(printer_keys::printerConnectionType), QString::fromLatin1(printer_connection::network));
    co_return;
}

QCoro::Task<> saveUseBackendPrinterSettings(bool useBackend)
{
    platform::preferences().setBool(keyText(printer_keys::useBackendPrinterSettings), useBackend);
    co_return;
}

QCoro::Task<> saveUsbPrinterConfig(QString deviceName)
{
    auto& prefs = platform::preferences();
    prefs.setString(keyText(printer_keys::usbPrinterDevice), deviceName);
    prefs.setString(keyText(printer_keys::printerConnectionType), QString::fromLatin1(printer_connection::usb));
    // With the flag still on, branchPrinterServiceProvider would keep answering with the back
    // end's printer.
    prefs.setBool(keyText(printer_keys::useBackendPrinterSettings), false);
    co_return;
}

QCoro::Task<> clearUsbPrinterConfig()
{
    // Removes the device name only; the connection text and the back-end flag keep what
    // saveUsbPrinterConfig() wrote.
    platform::preferences().remove(keyText(printer_keys::usbPrinterDevice));
    co_return;
}

QCoro::Task<> clearBluetoothPrinterConfig()
{
    // Name and id describe one device and go together. The connection text is not touched.
    auto& prefs = platform::preferences();
    prefs.remove(keyText(printer_keys::bluetoothPrinterName));
    prefs.remove(keyText(printer_keys::bluetoothPrinterId));
    co_return;
}

QCoro::Task<> saveCashDrawerPin(int pin)
{
    platform::preferences().setInt(keyText(printer_keys::cashDrawerPin), pin);
    co_return;
}

QCoro::Task<> saveCashDrawerEnabled(bool enabled)
{
    platform::preferences().setBool(keyText(printer_keys::cashDrawerEnabled), enabled);
    co_return;
}

QCoro::Task<> saveLocalPrinterHandlesKitchenBar(bool handles)
{
    platform::preferences().setBool(keyText(printer_keys::localPrinterHandlesKitchenBar), handles);
    co_return;
}

// --- run-time state -----------------------------------------------------------------

const state::StateProvider<bool> usbPrinterConnectedProvider([](state::Ref&) { return false; },
                                                             "usbPrinterConnectedProvider");
// Starts as none in every run, whereas savedUsbPrinterDeviceProvider gives the name kept in the
// preferences.
const state::StateProvider<std::optional<QString>> usbPrinterDeviceNameProvider(
    [](state::Ref&) { return std::optional<QString>(); }, "usbPrinterDeviceNameProvider");
const state::StateProvider<bool> bluetoothPrinterConnectedProvider([](state::Ref&) { return false; },
                                                                   "bluetoothPrinterConnectedProvider");
const state::StateProvider<std::optional<QString>> bluetoothPrinterDeviceNameProvider(
    [](state::Ref&) { return std::optional<QString>(); }, "bluetoothPrinterDeviceNameProvider");

// --- services -----------------------------------------------------------------------

const state::Provider<std::shared_ptr<UsbPrinterService>> usbPrinterServiceProvider(
    [](state::Ref&) { return std::make_shared<UsbPrinterService>(); }, "usbPrinterServiceProvider");

const state::Provider<std::shared_ptr<BluetoothPrinterService>> bluetoothPrinterServiceProvider(
    [](state::Ref&) { return std::make_shared<BluetoothPrinterService>(); }, "bluetoothPrinterServiceProvider");

const state::Provider<std::optional<PrinterService>> printerServiceProvider(
    [](state::Ref& ref) -> std::optional<PrinterService> {
        // All three are watched before the first return, so each run depends on the same providers
        // even when the ip is missing. The copies must stay in scope, because loaded() returns
        // pointers into them.
        const auto ipValue = ref.watch(printerIpProvider);
        const auto portValue = ref.watch(printerPortProvider);
        const auto modelValue = ref.watch(printerModelProvider);
        const std::optional<QString>* ip = loaded(ipValue);
        // Three separate cases: no pointer while loading or after an error, an empty optional for
        // an absent key, and a stored empty text.
        if (!ip || !*ip || (*ip)->isEmpty())
            return std::nullopt;
        const int* port = loaded(portValue);
        const PrinterModel* model = loaded(modelValue);
        // A port or model that failed to load is replaced here just like one still loading, so
        // only the ip can prevent a printer.
        return PrinterService(**ip, port ? *port : kDefaultPrinterPort, model ? *model : PrinterModel::tmM30);
    },
    "printerServiceProvider");

// --- per branch ---------------------------------------------------------------------

QString branchKey(const QString& branchId)
{
    return idKey(branchId);
}

const BranchFutureFamily<std::optional<json::Value>> branchDetailsProvider(
    [](state::Ref ref, QString key) -> QCoro::Task<std::optional<json::Value>> {
        // Watching the client ties the details to it: a replaced client makes them load again.
        const auto client = ref.watch(apiClientProvider);
        try {
            // One path segment: a character that would end it or start a query goes out escaped.
            const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(key));
            // For example, the key "a/b" is requested as /api/pos/branch/a%2Fb. The encoded form
            // is pure ASCII, which makes the Latin-1 conversion above exact.
            const ApiResponse response = co_await client->get(QStringLiteral("/api/pos/branch/") + segment);
            if (!response.data.isObject())
                throw json::FormatError(QStringLiteral("BranchDetails"), QString(),
                                        QStringLiteral("Antwort ist kein JSON-Objekt"));
            co_return response.data;
        } catch (const std::exception& e) {
            // The exception ends here, so whoever awaits the details sees none and cannot learn
            // the cause; only the log has it.
            lcBranchDetails(QStringLiteral("Error loading branch details: ") + errorText(e));
        }
        co_return std::nullopt;
    },
    "branchDetailsProvider");

const BranchFutureFamily<std::optional<PrinterService>> branchPrinterServiceProvider(
    [](state::Ref ref, QString key) -> QCoro::Task<std::optional<PrinterService>> {
        // Waits for the flag instead of assuming its default. If reading it fails, this provider
        // fails too.
        const bool useBackend = co_await ref.watchFuture(useBackendPrinterSettingsProvider);
        // The till's printer is the same for every branch, so the key plays no part here. It is
        // watched, not awaited: the result may be none while the ip loads, and this runs again
        // once the printer is there.
        if (!useBackend)
            co_return ref.watch(printerServiceProvider);

        // The key passes through branchKey() a second time, which relies on a bare key coming out
        // unchanged.
        const std::optional<json::Value> details = co_await ref.watchFuture(branchDetailsProvider(key));
        if (!details)
            co_return std::nullopt;
        const json::RecordReader branch(*details, "BranchDetails");
        const std::optional<json::Value> printerObject = branch.optionalObject("printer");
        if (!printerObject)
            co_return std::nullopt;
        const json::RecordReader printer(*printerObject, "BranchPrinter");
        const std::optional<QString> ip = printer.optionalString("ipAddress");
        // Port and model are read before the ip is tested, so a malformed one is reported even for
        // a printer without an address.
        const int port = readPrinterPort(printer, "port", kDefaultPrinterPort);
        PrinterModel model = PrinterModel::tmM30;
        // Only a missing model falls back to the till's own setting; an unknown text from the back
        // end goes to the parser instead. The till's model is awaited here, so a failed read of it
        // fails this provider, while printerServiceProvider would substitute the TM-M30.
        if (const auto text = printer.optionalString("model"))
            model = printerModelFromText(*text);
        else
            model = co_await ref.watchFuture(printerModelProvider);
        if (!ip || ip->isEmpty())
            co_return std::nullopt;
        co_return PrinterService(*ip, port, model);
    },
    "branchPrinterServiceProvider");

}  // namespace vpos
