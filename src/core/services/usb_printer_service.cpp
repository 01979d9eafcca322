/*
 * Finds Windows printer queues, remembers one as the connected device and sends raw ESC/POS bytes
 * to it. Discovery asks PowerShell and turns to wmic when that exits with an error code. Receipts,
 * the test page and the drawer pulse are built as bytes first and then go through printData, which
 * needs a connected device. From there a job goes to the raw spooler and, if not accepted, is
 * copied straight to the queue's USB port. Failures are logged and come back as false or an empty
 * list.
 */
#include "core/services/usb_printer_service.h"

#include "core/error/exceptions.h"
#include "core/json/json.h"
#include "core/platform/job_temp_file.h"
#include "core/platform/platform.h"
#include "core/platform/windows_command_line.h"
#include "core/services/printer_service.h"
#include "core/utils/log.h"

#include <QDir>
#include <QRegularExpression>

#include <chrono>

namespace vpos {

namespace {

constexpr LogCategory lcUsb("UsbPrinter");
// Used for the cash drawer's own messages; the rest of the service logs under lcUsb.
constexpr LogCategory lcUsbService("UsbPrinterService");
// Pause between the last print attempt and the removal of the temporary job file.
constexpr std::chrono::milliseconds kTempFileGrace{100};

const QString kPowerShell = QStringLiteral("powershell");
// PowerShell writes in the console's code page unless told otherwise: queue
// names with umlauts would not come back as they are.
const QString kUtf8Output = QStringLiteral("[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; ");
// The queue name reaches PowerShell only through this variable, never as
// command text: a name holding ' $ ( ) ; & or ` stays a name.
const QString kNameVariable = QStringLiteral("VASKORINE_PRINTER_NAME");
// Exits with 1 when no queue has the name, which callers see as a non-zero exit code; otherwise it
// leaves the queue in $p for the command text appended after it. PowerShell's -eq ignores case, so
// "kasse" also finds "Kasse".
const QString kFindQueue = QStringLiteral(
    "$p = Get-Printer | Where-Object { $_.Name -eq $env:VASKORINE_PRINTER_NAME }; if (-not $p) { exit 1 }; ");

// -NoProfile keeps the user's profile scripts from running; anything they print would mix with the
// output that is parsed here.
QStringList powerShellArguments(const QString& command)
{
    return {QStringLiteral("-NoProfile"), QStringLiteral("-Command"), command};
}

// Belongs to kFindQueue: a command containing that text must run with this environment, or it
// compares the queue names with a variable that was not set for it.
QHash<QString, QString> queueEnvironment(const QString& name)
{
    QHash<QString, QString> environment;
    environment.insert(kNameVariable, name);
    return environment;
}

// A missing key and a null both give an empty string, so a queue without a driver name is still
// listed. Any other value that is not a string throws, which fails the whole parse and not just
// this printer.
QString field(const json::Value& object, std::string_view key)
{
    const std::optional<json::Value> value = object.find(key);
    if (!value || value->isNull())
        return {};
    if (!value->isString())
        throw json::FormatError(QStringLiteral("UsbPrinterDevice"), QString::fromUtf8(key.data(), qsizetype(key.size())),
                                QStringLiteral("kein Text"));
    return value->toString();
}

// Shows at most the first 50 bytes, so 1B 40 0A becomes "1b 40 0a". The cast to uchar is needed
// because a byte such as E4 could otherwise count as negative and no longer print as two digits.
QString hexPreview(const QByteArray& bytes)
{
    QStringList parts;
    for (qsizetype i = 0; i < std::min<qsizetype>(50, bytes.size()); ++i)
        parts << QStringLiteral("%1").arg(uchar(bytes[i]), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

// Each UTF-16 code unit cut to its low byte: the test page's plain text.
QByteArray lowBytes(const QString& text)
{
    // Code units up to U+00FF keep their value, so ü (U+00FC) becomes FC; above that the upper
    // byte is lost, so € (U+20AC) becomes AC. Each unit gives exactly one byte, which is why the
    // text's size is the right amount to reserve.
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text)
        out.append(char(c.unicode() & 0xFF));
    return out;
}

// Gives the log line for the step at which the spooler failed: the error text when raw printing is
// unavailable, the Windows error number for the others. Empty when no failure is recorded;
// printJob does not ask in that case.
QString spoolerFailureLine(const platform::RawPrintResult& r)
{
    using F = platform::RawPrintResult::Failure;
    switch (r.failure) {
    case F::unavailable:
        return QStringLiteral("❌ Native RAW print error: ") + QString::fromStdString(r.error);
    case F::openPrinter:
        return QStringLiteral("❌ OpenPrinterW failed: ") + QString::number(r.lastError);
    case F::startDoc:
        return QStringLiteral("❌ StartDocPrinterW failed: ") + QString::number(r.lastError);
    case F::writePrinter:
        return QStringLiteral("❌ WritePrinter failed: ") + QString::number(r.lastError);
    case F::none:
        break;
    }
    return {};
}

}  // namespace

// --- discovery ------------------------------------------------------------------------

bool isVirtualPrinter(const QString& name, const QString& port)
{
    // Lower case on both sides makes the match independent of spelling. The words count anywhere
    // in the name: "Microsoft Print to PDF" is dropped, and so is any queue whose name merely
    // contains "fax".
    const QString n = name.toLower();
    const QString p = port.toLower();
    for (const char* word : {"pdf", "onenote", "xps", "fax", "microsoft print"})
        if (n.contains(QLatin1String(word)))
            return true;
    // Catches virtual queues that were renamed, by their port: "nul:" counts anywhere in it,
    // "file:" only at its start.
    return p.contains(QLatin1String("nul:")) || p.startsWith(QLatin1String("file:"));
}

// Accepts the three shapes the discovery command can print: nothing, one object or an array of
// objects. The result leaves out virtual printers and keeps the order of the output. Malformed
// JSON throws, and scanForPrinters turns that into an empty list.
std::vector<UsbPrinterDevice> parsePowerShellPrinters(const QString& output)
{
    const QString text = output.trimmed();
    std::vector<UsbPrinterDevice> devices;
    // ConvertTo-Json prints nothing when no printer reaches it, so empty output means no printers
    // and is not an error.
    if (text.isEmpty() || text == QLatin1String("null"))
        return devices;
    // Text that cannot be an array or an object, such as a plain message, counts as no printers
    // and never reaches the parser.
    if (!text.startsWith(QLatin1Char('[')) && !text.startsWith(QLatin1Char('{')))
        return devices;
    const json::Value root = json::parse(text.toUtf8());
    std::vector<json::Value> objects;
    // ConvertTo-Json writes several printers as an array but a single one as a bare object. Both
    // become one list here, so the loop below needs no special case for a till with one printer.
    if (root.isArray()) {
        for (const json::Value& v : root.items())
            objects.push_back(v);
    } else {
        objects.push_back(root);
    }
    for (const json::Value& object : objects) {
        // One element of the wrong kind fails the whole parse; no partial list is returned.
        if (!object.isObject())
            throw json::FormatError(QStringLiteral("UsbPrinterDevice"), QString(), QStringLiteral("kein Objekt"));
        UsbPrinterDevice device{.name = field(object, "Name"), .driverName = field(object, "DriverName"),
                                .portName = field(object, "PortName")};
        if (!isVirtualPrinter(device.name, device.portName))
            devices.push_back(std::move(device));
    }
    return devices;
}

// Reads wmic's CSV output line by line. Unlike the JSON parser it does not throw on odd lines but
// skips them.
std::vector<UsbPrinterDevice> parseWmicPrinters(const QString& output)
{
    std::vector<UsbPrinterDevice> devices;
    for (QString line : output.split(QLatin1Char('\n'))) {
        // Removes the carriage return that would otherwise stay at the end of the port name, and
        // makes blank lines empty for the check below.
        line = line.trimmed();
        // The heading line begins with the column title "Node" and holds no printer.
        if (line.isEmpty() || line.startsWith(QLatin1String("Node")))
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        // The fields are read by index up to 3 below, so a shorter line must not get through.
        if (fields.size() < 4)
            continue;
        // The columns come as Node, DriverName, Name, PortName and not in the order the command
        // asks for them. "TILL1,EPSON,Kasse,USB001" therefore gives the name Kasse, the driver
        // EPSON and the port USB001.
        UsbPrinterDevice device{.name = fields[2], .driverName = fields[1], .portName = fields[3]};
        if (!isVirtualPrinter(device.name, device.portName))
            devices.push_back(std::move(device));
    }
    return devices;
}

QString powerShellDiscoveryCommand()
{
    return kUtf8Output +
           QStringLiteral("Get-Printer | Select-Object -Property Name,PortName,DriverName,PrinterStatus | ConvertTo-Json -Compress");
}

// Contains kFindQueue, so it has to run with queueEnvironment.
QString powerShellConnectCommand()
{
    return kUtf8Output + kFindQueue + QStringLiteral("$p | Select-Object -Property PrinterStatus | ConvertTo-Json -Compress");
}

// Prints the bare port name and no JSON; like the connect command it needs queueEnvironment.
QString powerShellPortCommand()
{
    return kUtf8Output + kFindQueue + QStringLiteral("$p.PortName");
}

// Only a PowerShell run that ends with a non-zero exit code leads to wmic. An exception, whether
// from running the process or from parsing its output, gives an empty list without that second
// attempt. An empty result can therefore mean either no printers or a failed scan; only the log
// tells them apart.
QCoro::Task<std::vector<UsbPrinterDevice>> UsbPrinterService::scanForPrinters()
{
    lcUsb(QStringLiteral("Scanning on windows..."));
    try {
        platform::ProcessResult result;
        std::vector<UsbPrinterDevice> devices;
        try {
            const QStringList arguments = powerShellArguments(powerShellDiscoveryCommand());
            result = co_await platform::processRunner().run(kPowerShell, arguments);
            if (result.exitCode != 0) {
                lcUsb(QStringLiteral("PowerShell error: ") + result.standardError);
                co_return co_await scanWithWmic();
            }
            devices = parsePowerShellPrinters(result.standardOutput);
        } catch (const std::exception& e) {
            lcUsb(QStringLiteral("Windows scan error: ") + errorText(e));
            co_return std::vector<UsbPrinterDevice>{};
        }
        lcUsb(QStringLiteral("Found %1 Windows printers").arg(devices.size()));
        for (const UsbPrinterDevice& d : devices)
            lcUsb(QStringLiteral("  - ") + d.name + QStringLiteral(" (Port: ") + d.portName + QLatin1Char(')'));
        co_return devices;
    } catch (const std::exception& e) {
        lcUsb(QStringLiteral("Scan error: ") + errorText(e));
        co_return std::vector<UsbPrinterDevice>{};
    }
}

// Second source for scanForPrinters, with the same virtual printers filtered out. Its own failures
// become an empty list, so the caller needs no further handling.
QCoro::Task<std::vector<UsbPrinterDevice>> UsbPrinterService::scanWithWmic()
{
    try {
        const QStringList arguments{QStringLiteral("printer"), QStringLiteral("get"), QStringLiteral("Name,PortName,DriverName"),
                                    QStringLiteral("/format:csv")};
        const platform::ProcessResult result = co_await platform::processRunner().run(QStringLiteral("wmic"), arguments);
        if (result.exitCode != 0)
            co_return std::vector<UsbPrinterDevice>{};
        co_return parseWmicPrinters(result.standardOutput);
    } catch (const std::exception& e) {
        lcUsb(QStringLiteral("wmic error: ") + errorText(e));
        co_return std::vector<UsbPrinterDevice>{};
    }
}

// --- connection -----------------------------------------------------------------------

QCoro::Task<bool> UsbPrinterService::connectToPrinter(UsbPrinterDevice device)
{
    // Keeps the service alive across the awaits even if the caller lets go of it. The object must
    // already be owned by a shared_ptr; otherwise this throws std::bad_weak_ptr, and it does so
    // outside the try below.
    auto self = shared_from_this();
    try {
        lcUsb(QStringLiteral("Connecting to ") + device.name + QStringLiteral("..."));
        // The old device is dropped before the new queue is looked up, so a failed attempt leaves
        // the service disconnected and not on its previous printer.
        if (self->isConnected())
            co_await self->disconnectPrinter();
        try {
            const QStringList arguments = powerShellArguments(powerShellConnectCommand());
            const QHash<QString, QString> environment = queueEnvironment(device.name);
            const platform::ProcessResult result = co_await platform::processRunner().run(kPowerShell, arguments, environment);
            // Connecting means no more than this: the queue exists under that name. Nothing is
            // opened or held, and the command's output is not read.
            if (result.exitCode != 0) {
                lcUsb(QStringLiteral("❌ Printer \"") + device.name + QStringLiteral("\" not found"));
                co_return false;
            }
        } catch (const std::exception& e) {
            lcUsb(QStringLiteral("❌ Windows connect error: ") + errorText(e));
            co_return false;
        }
        // Copied before the move, after which device.name no longer has a dependable value for the
        // log line.
        const QString name = device.name;
        self->setConnectedDevice(std::move(device));
        lcUsb(QStringLiteral("✅ Windows printer ready: ") + name);
        co_return true;
    } catch (const std::exception& e) {
        lcUsb(QStringLiteral("❌ Connection error: ") + errorText(e));
        co_return false;
    }
}

// Forgets the device and nothing else. There is no handle to close, because each job addresses its
// queue by name.
QCoro::Task<> UsbPrinterService::disconnectPrinter()
{
    setConnectedDevice(std::nullopt);
    lcUsb(QStringLiteral("Disconnected"));
    // Makes the function a coroutine; without it the body would have to return a task of its own.
    co_return;
}

// --- printing -------------------------------------------------------------------------

QCoro::Task<bool> UsbPrinterService::printData(QByteArray bytes)
{
    // The one gate for all output. The layout methods check earlier as well, but only to spare
    // themselves the building.
    if (!isConnected()) {
        lcUsb(QStringLiteral("❌ No printer connected"));
        co_return false;
    }
    // Dereferenced only after the connection check. The copy ties the job to this queue, even if
    // the service is disconnected or connected elsewhere while the job is suspended.
    const QString name = *printerName();
    lcUsb(QStringLiteral("Sending %1 bytes...").arg(bytes.size()));
    try {
        // Awaited here and not handed on as a task, so that an exception from the job still falls
        // into this catch.
        co_return co_await printJob(name, std::move(bytes));
    } catch (const std::exception& e) {
        lcUsb(QStringLiteral("❌ Print error: ") + errorText(e));
        co_return false;
    }
}

// Tries two routes in turn: the raw spooler, then a copy of the job file to the USB port. The
// spooler takes its bytes from memory; the file is written first so that the second route has it
// ready. If the file cannot be written, the exception ends the job before either route is tried.
QCoro::Task<bool> UsbPrinterService::printJob(QString printerName, QByteArray bytes)
{
    // Optional so that the cleanup at the end can tell whether a file exists; it stays empty when
    // writing it throws.
    std::optional<platform::JobTempFile> file;
    bool printed = false;
    try {
        lcUsb(QStringLiteral("First 50 bytes: ") + hexPreview(bytes));
        file.emplace(platform::JobTempFile::write(bytes.constData(), std::size_t(bytes.size())));
        const QString path = QDir::toNativeSeparators(QString::fromStdU16String(file->path().u16string()));
        lcUsb(QStringLiteral("Temp file created: ") + path + QStringLiteral(" (%1 bytes)").arg(file->size()));

        // Not awaited: the calling thread is held until the spooler call returns.
        const platform::RawPrintResult raw = platform::rawSpooler().printRaw(
            printerName.toStdU16String(), u"Vaskorine ESC/POS Receipt",
            reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
        if (raw.failure == platform::RawPrintResult::Failure::none)
            lcUsb(QStringLiteral("Native RAW written bytes: %1/%2").arg(raw.written).arg(raw.length));
        else
            lcUsb(spoolerFailureLine(raw));

        // The absence of a recorded failure does not count as success by itself. accepted()
        // decides, and whatever it turns down goes on to the port copy.
        if (raw.accepted()) {
            lcUsb(QStringLiteral("✅ Windows native RAW print successful"));
            printed = true;
        } else {
            lcUsb(QStringLiteral("Native RAW print failed, trying direct USB port fallback..."));
            printed = co_await copyToPort(printerName, path);
            lcUsb(printed ? QStringLiteral("✅ Direct port fallback successful") : QStringLiteral("❌ Windows print failed"));
        }
    } catch (const std::exception& e) {
        lcUsb(QStringLiteral("❌ Windows print error: ") + errorText(e));
        printed = false;
    }
    // Stands after the try because co_await is not allowed inside a catch handler. In this place
    // it also runs on every outcome, so the file is removed after a success, a refusal and an
    // exception alike.
    if (file) {
        // The copy may still hold the file a moment after it ended.
        co_await platform::clock().delay(kTempFileGrace);
        file->remove();
    }
    co_return printed;
}

// Asks PowerShell for the queue's port, lets only a plain USB port through, and has cmd copy the
// job file to it in binary. True means that cmd ended with exit code 0. Exceptions are caught
// here, so printJob sees them as an ordinary false.
QCoro::Task<bool> UsbPrinterService::copyToPort(QString printerName, QString filePath)
{
    try {
        const QStringList lookupArguments = powerShellArguments(powerShellPortCommand());
        const QHash<QString, QString> environment = queueEnvironment(printerName);
        const platform::ProcessResult lookup = co_await platform::processRunner().run(kPowerShell, lookupArguments, environment);
        if (lookup.exitCode != 0) {
            lcUsb(QStringLiteral("Could not get port name"));
            co_return false;
        }
        // The output ends with a line break, which would make the port name fail the pattern
        // below.
        const QString port = lookup.standardOutput.trimmed();
        lcUsb(QStringLiteral("Port name: ") + port);
        // Sorts out queues on other ports, such as COM1 or LPT1, with a plain message. The
        // stricter test below then deals with names that only begin like a USB port.
        if (!port.toUpper().startsWith(QLatin1String("USB"))) {
            lcUsb(QStringLiteral("Not a USB port, skipping direct write"));
            co_return false;
        }
        // Only a plain USB port name reaches the command interpreter.
        static const QRegularExpression usbPort(QStringLiteral("^USB[0-9]+$"));
        // Anchored at both ends: "usb001" passes after the change to upper case, while "USB001 x",
        // "USB" and "USB:1" are refused.
        if (!usbPort.match(port.toUpper()).hasMatch()) {
            lcUsb(QStringLiteral("❌ Direct port write refused: unexpected port name ") + port);
            co_return false;
        }
        // The path (a profile folder may be "Huber&Co" or hold "%") and the
        // port travel as variables that cmd expands after reading its line.
        const platform::win::CmdInvocation invocation =
            platform::win::binaryCopyInvocation(filePath.toStdU16String(), port.toUpper().toStdU16String());
        // The invocation comes in UTF-16 standard strings and the process runner takes Qt ones.
        // Arguments and environment must both be carried over, since the arguments refer to the
        // variables.
        QStringList copyArguments;
        for (const std::u16string& argument : invocation.arguments)
            copyArguments << QString::fromStdU16String(argument);
        QHash<QString, QString> copyEnvironment;
        for (const auto& [name, value] : invocation.environment)
            copyEnvironment.insert(QString::fromStdU16String(name), QString::fromStdU16String(value));
        const platform::ProcessResult copy =
            co_await platform::processRunner().run(QStringLiteral("cmd"), copyArguments, copyEnvironment);
        if (copy.exitCode == 0) {
            lcUsb(QStringLiteral("✅ Direct copy to port successful"));
            co_return true;
        }
        lcUsb(QStringLiteral("❌ Direct copy failed: ") + copy.standardError);
        co_return false;
    } catch (const std::exception& e) {
        lcUsb(QStringLiteral("❌ Direct port write error: ") + errorText(e));
        co_return false;
    }
}

// Builds the page as raw bytes, without the layout code that the receipts use. The control
// sequences that contain a zero byte are appended with an explicit length, because an append
// without one would stop at the zero. A change to such a sequence must change its length too.
QByteArray UsbPrinterService::testPage() const
{
    QByteArray b;
    // 14 counts the bytes of the five commands, 2 + 3 + 3 + 3 + 3. The zero in fifth place would
    // otherwise end the string there.
    b.append("\x1B\x40\x1B\x74\x00\x1B\x61\x01\x1D\x21\x11\x1B\x45\x01", 14);
    b.append("USB TEST\n");
    b.append("\x1D\x21\x00\x1B\x45\x00\n", 7);
    b.append("==================\n\n");
    b.append("\x1B\x61\x00", 3);
    b.append("Verbindung: OK\n");
    // Without a device the page can still be built; it merely lacks these two lines.
    if (m_device) {
        b.append(lowBytes(QStringLiteral("Drucker: ") + m_device->name) + '\n');
        b.append(lowBytes(QStringLiteral("Port: ") + m_device->portName) + '\n');
    }
    b.append("Plattform: windows\n");
    b.append(lowBytes(QStringLiteral("Zeit: ") + platform::clock().now().toString(QStringLiteral("HH:mm"))) + "\n\n");
    // Bold on, and off again after the text, so that the line "Normal gedruckt" shows the
    // difference.
    b.append("\x1B\x45\x01", 3);
    b.append("FETT GEDRUCKT");
    b.append("\x1B\x45\x00", 3);
    b.append("\n");
    b.append("Normal gedruckt\n\n");
    b.append("Zahlen: 1234567890\n");
    b.append("Buchstaben: ABCDEFG\n\n\n\n\n\n");
    // The cut comes last; the line breaks before it move the text out past the cutter.
    b.append("\x1D\x56\x00", 3);
    return b;
}

QCoro::Task<bool> UsbPrinterService::printTest()
{
    // printData does not hold the service itself, so this pointer has to keep it alive until the
    // await below has finished.
    auto self = shared_from_this();
    QByteArray page;
    try {
        // The connection is not checked here: printData does so once the page is built, and its
        // false is passed on.
        page = self->testPage();
    } catch (const std::exception& e) {
        lcUsb(QStringLiteral("Test print error: ") + errorText(e));
        co_return false;
    }
    lcUsb(QStringLiteral("Sending %1 RAW test bytes (EPSON optimized)").arg(page.size()));
    co_return co_await self->printData(std::move(page));
}

// Sends the pulse as an ordinary raw job, so it takes the same way as a receipt, the fallback to
// the USB port included. True means that the bytes were handed over; nothing comes back from the
// drawer to confirm that it opened.
QCoro::Task<bool> UsbPrinterService::openCashDrawer(int pin)
{
    auto self = shared_from_this();
    if (!self->isConnected()) {
        lcUsbService(QStringLiteral("Kassenlade: kein Drucker verbunden."));
        co_return false;
    }
    const bool opened = co_await self->printData(cashDrawerPulse(pin));
    lcUsbService(QStringLiteral("Kassenlade: ") + (opened ? QStringLiteral("✅ geöffnet") : QStringLiteral("❌ Fehler")) +
                 QStringLiteral(" (Pin ") + QString::number(pin) + QLatin1Char(')'));
    co_return opened;
}

// --- layouts --------------------------------------------------------------------------

QCoro::Task<bool> UsbPrinterService::printReceipt(std::optional<QString> address, QString cityLine,
                                                  std::optional<QString> companyName, std::optional<QString> phone,
                                                  std::optional<QString> vatNumber, double subtotal, double taxAmount,
                                                  double total, QString receiptNumber, std::vector<ReceiptItem> items,
                                                  QString paymentMethod, PrinterModel printerModel,
                                                  std::optional<QString> qrCodeData, QString staffName, QString tableName,
                                                  QDateTime dateTime, ReceiptOptions options)
{
    auto self = shared_from_this();
    // Saves building a layout that could not be sent. printData checks again, so the connection
    // may change in between.
    if (!self->isConnected())
        co_return false;
    // Declared outside the try because only the building belongs in it: a layout error is logged
    // as a receipt error, while printData logs its own failures.
    QByteArray bytes;
    try {
        // This print has no logo, whatever the caller's options say.
        options.logoUrl.reset();
        // The separate parameter wins: it replaces the value in the options even when it is empty.
        options.qrCodeData = std::move(qrCodeData);
        // Designated initializers must keep the order in which ReceiptData declares its members.
        // The options are moved in here, so both changes to them have to come first.
        const ReceiptData data{.address = std::move(address), .cityLine = std::move(cityLine),
                               .companyName = std::move(companyName), .phone = std::move(phone),
                               .vatNumber = std::move(vatNumber), .subtotal = subtotal, .taxAmount = taxAmount,
                               .total = total, .receiptNumber = std::move(receiptNumber), .items = std::move(items),
                               .paymentMethod = std::move(paymentMethod), .staffName = std::move(staffName),
                               .tableName = std::move(tableName), .dateTime = std::move(dateTime),
                               .options = std::move(options)};
        bytes = layout::buildReceipt(data, PrinterProfile::fromModel(printerModel), nullptr, layout::LayoutForm::windowsQueue);
    } catch (const std::exception& e) {
        lcUsb(QStringLiteral("❌ Receipt error: ") + errorText(e));
        co_return false;
    }
    co_return co_await self->printData(std::move(bytes));
}

QCoro::Task<bool> UsbPrinterService::printKitchenReceipt(std::vector<ReceiptItem> items, PrinterModel printerModel,
                                                         QString staffName, QString tableName, QDateTime dateTime,
                                                         QString title, KitchenTicketOptions options)
{
    auto self = shared_from_this();
    if (!self->isConnected())
        co_return false;
    QByteArray bytes;
    try {
        // Takes no LayoutForm, unlike the receipt and the closing report.
        bytes = layout::buildKitchenTicket(items, staffName, tableName, dateTime, title, options,
                                           PrinterProfile::fromModel(printerModel));
    } catch (const std::exception& e) {
        lcUsb(QStringLiteral("❌ Kitchen receipt error: ") + errorText(e));
        co_return false;
    }
    co_return co_await self->printData(std::move(bytes));
}

QCoro::Task<bool> UsbPrinterService::printClosingReceipt(std::optional<QString> branchName,
                                                         std::vector<ClosingCategorySummary> categorySummaries,
                                                         QString closingDate, std::optional<QString> fromDate,
                                                         std::vector<ClosingPaymentSummary> paymentSummaries,
                                                         PrinterModel printerModel,
                                                         std::vector<ClosingStaffSummary> staffSummaries,
                                                         std::vector<ClosingTaxSummary> taxSummaries, QString title,
                                                         std::optional<QString> toDate, ClosingTotals totals)
{
    auto self = shared_from_this();
    if (!self->isConnected())
        co_return false;
    QByteArray bytes;
    try {
        // Gathers the loose parameters into the structure the layout builder reads. The strings
        // and lists are moved, so the parameters must not be used after this point.
        const ClosingReportData data{.branchName = std::move(branchName), .categorySummaries = std::move(categorySummaries),
                                     .closingDate = std::move(closingDate), .fromDate = std::move(fromDate),
                                     .paymentSummaries = std::move(paymentSummaries),
                                     .staffSummaries = std::move(staffSummaries), .taxSummaries = std::move(taxSummaries),
                                     .title = std::move(title), .toDate = std::move(toDate), .totals = totals};
        // The clock gives the time of printing, passed apart from the closing, from and to dates,
        // which reach the layout as finished text.
        bytes = layout::buildClosingReport(data, PrinterProfile::fromModel(printerModel), platform::clock().now(),
                                           layout::LayoutForm::windowsQueue);
    } catch (const std::exception& e) {
        lcUsb(QStringLiteral("❌ Closing receipt error: ") + errorText(e));
        co_return false;
    }
    co_return co_await self->printData(std::move(bytes));
}

}  // namespace vpos
