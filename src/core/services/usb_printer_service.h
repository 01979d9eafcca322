#pragma once
// The till's local printer as a Windows printer queue (called "USB"
// throughout the till: most shops drive a USB receipt printer through its
// Windows driver). The service finds the queues, remembers one of them as
// connected, and sends ready ESC/POS bytes to it.
//
// One instance, the application's (usbPrinterServiceProvider), prints every
// receipt and ticket on the queue and carries the drawer kick; the printer
// choice connects it on demand. A screen may keep one of its own for
// discovery and tests. Hold the shared_ptr while a call runs.
//
// "Connected" only means the queue was found when connectToPrinter ran; no
// handle stays open between jobs. No operation throws: failures end in false
// (or an empty list) and a console line.
#include "core/services/printing/layouts.h"
#include "core/services/printing/printer_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vpos {

// One Windows printer queue as discovery found it.
struct UsbPrinterDevice {
    QString name;         // the queue's name: the key it is matched and printed by
    QString driverName;   // empty when unknown
    QString portName;     // "USB001", "IP_192.168.1.20", ...; empty when unknown
    std::optional<QString> vendorId;    // never filled by discovery
    std::optional<QString> productId;   // never filled by discovery

    // "{name} ({port})"
    QString toString() const { return name + QStringLiteral(" (") + portName + QLatin1Char(')'); }
    friend bool operator==(const UsbPrinterDevice&, const UsbPrinterDevice&) = default;
};

class UsbPrinterService : public std::enable_shared_from_this<UsbPrinterService> {
public:
    UsbPrinterService() = default;
    virtual ~UsbPrinterService() = default;
    UsbPrinterService(const UsbPrinterService&) = delete;
    UsbPrinterService& operator=(const UsbPrinterService&) = delete;

    // The printer queues of this computer, virtual ones (PDF, XPS, fax,
    // OneNote, file ports) left out; empty on any failure.
    virtual QCoro::Task<std::vector<UsbPrinterDevice>> scanForPrinters();
    // True when the queue exists and is now the connected one. A connected
    // queue is forgotten first, so a failed connect leaves none.
    virtual QCoro::Task<bool> connectToPrinter(UsbPrinterDevice device);
    virtual QCoro::Task<> disconnectPrinter();

    bool isConnected() const { return m_device.has_value(); }
    const std::optional<UsbPrinterDevice>& connectedDevice() const { return m_device; }
    // The connected queue's name, used as the spooler's printer name.
    std::optional<QString> printerName() const { return m_device ? std::optional<QString>(m_device->name) : std::nullopt; }

    // The bytes as one raw job on the connected queue (or, when the spooler
    // refuses it, copied straight to the queue's USB port). False without a
    // connected queue.
    virtual QCoro::Task<bool> printData(QByteArray bytes);
    // A fixed test page.
    QCoro::Task<bool> printTest();
    // The drawer pulse 1B 70 m 19 FA: m = 0 for pin 0 (connector pin 2), 1 for any other.
    QCoro::Task<bool> openCashDrawer(int pin);

    // The network printer's layouts for a queue: no logo, amounts with a
    // decimal point, `printerModel` chooses the width. Each completes with
    // false at once, building nothing, when no queue is connected.
    // `options.logoUrl` and `options.qrCodeData` are not read: the signature
    // code's data is `qrCodeData`.
    QCoro::Task<bool> printReceipt(std::optional<QString> address, QString cityLine, std::optional<QString> companyName,
                                   std::optional<QString> phone, std::optional<QString> vatNumber, double subtotal,
                                   double taxAmount, double total, QString receiptNumber, std::vector<ReceiptItem> items,
                                   QString paymentMethod, PrinterModel printerModel, std::optional<QString> qrCodeData,
                                   QString staffName, QString tableName, QDateTime dateTime, ReceiptOptions options = {});
    QCoro::Task<bool> printKitchenReceipt(std::vector<ReceiptItem> items, PrinterModel printerModel, QString staffName,
                                          QString tableName, QDateTime dateTime, QString title,
                                          KitchenTicketOptions options = {});
    QCoro::Task<bool> printClosingReceipt(std::optional<QString> branchName,
                                          std::vector<ClosingCategorySummary> categorySummaries, QString closingDate,
                                          std::optional<QString> fromDate, std::vector<ClosingPaymentSummary> paymentSummaries,
                                          PrinterModel printerModel, std::vector<ClosingStaffSummary> staffSummaries,
                                          std::vector<ClosingTaxSummary> taxSummaries, QString title,
                                          std::optional<QString> toDate, ClosingTotals totals);

    // The fixed test page (bytes as printTest sends them).
    QByteArray testPage() const;

protected:
    void setConnectedDevice(std::optional<UsbPrinterDevice> device) { m_device = std::move(device); }

private:
    QCoro::Task<std::vector<UsbPrinterDevice>> scanWithWmic();
    QCoro::Task<bool> printJob(QString printerName, QByteArray bytes);
    QCoro::Task<bool> copyToPort(QString printerName, QString filePath);

    std::optional<UsbPrinterDevice> m_device;
};

// Discovery, as pure functions (tested on their own).
// A queue that is no real printer: PDF, OneNote, XPS, fax, "Microsoft Print",
// or a port to a file or to nowhere.
bool isVirtualPrinter(const QString& name, const QString& port);
// PowerShell's JSON: one object or a list; empty or "null" is none. Throws
// json::FormatError for text that is not such JSON.
std::vector<UsbPrinterDevice> parsePowerShellPrinters(const QString& output);
// wmic's CSV: Node,DriverName,Name,PortName; short lines are skipped.
std::vector<UsbPrinterDevice> parseWmicPrinters(const QString& output);
// The PowerShell commands. The queue name is never part of them: it comes
// from the environment variable VASKORINE_PRINTER_NAME.
QString powerShellDiscoveryCommand();
QString powerShellConnectCommand();
QString powerShellPortCommand();

}  // namespace vpos
