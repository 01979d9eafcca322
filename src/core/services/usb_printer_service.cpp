#include "core/services/usb_printer_service.h"

#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/utils/log.h"

namespace vpos {

namespace {

constexpr LogCategory lcUsb("UsbPrinter");
constexpr LogCategory lcUsbService("UsbPrinterService");

// Until the Windows layer is in, no queue can be reached.
const QString& noSpooler()
{
    static const QString text = QStringLiteral("Windows-Druckerwarteschlangen sind auf diesem System nicht erreichbar");
    return text;
}

}  // namespace

QCoro::Task<std::vector<UsbPrinterDevice>> UsbPrinterService::scanForPrinters()
{
    lcUsb(QStringLiteral("Scanning on windows..."));
    lcUsb(QStringLiteral("Windows scan error: ") + noSpooler());
    co_return std::vector<UsbPrinterDevice>{};
}

QCoro::Task<bool> UsbPrinterService::connectToPrinter(UsbPrinterDevice device)
{
    auto self = shared_from_this();
    lcUsb(QStringLiteral("Connecting to ") + device.name + QStringLiteral("..."));
    if (self->isConnected())
        co_await self->disconnectPrinter();
    lcUsb(QStringLiteral("❌ Windows connect error: ") + noSpooler());
    co_return false;
}

QCoro::Task<> UsbPrinterService::disconnectPrinter()
{
    setConnectedDevice(std::nullopt);
    lcUsb(QStringLiteral("Disconnected"));
    co_return;
}

QCoro::Task<bool> UsbPrinterService::printData(QByteArray bytes)
{
    if (!isConnected()) {
        lcUsb(QStringLiteral("❌ No printer connected"));
        co_return false;
    }
    lcUsb(QStringLiteral("Sending %1 bytes...").arg(bytes.size()));
    lcUsb(QStringLiteral("❌ Print error: ") + noSpooler());
    co_return false;
}

QCoro::Task<bool> UsbPrinterService::printTest()
{
    auto self = shared_from_this();
    co_return co_await self->printData(QByteArray());
}

QCoro::Task<bool> UsbPrinterService::openCashDrawer(int pin)
{
    auto self = shared_from_this();
    if (!self->isConnected()) {
        lcUsbService(QStringLiteral("Kassenlade: kein Drucker verbunden."));
        co_return false;
    }
    QByteArray pulse("\x1B\x70\x00\x19\xFA", 5);
    pulse[2] = pin == 0 ? '\x00' : '\x01';
    const bool opened = co_await self->printData(pulse);
    lcUsbService(QStringLiteral("Kassenlade: ") + (opened ? QStringLiteral("✅ geöffnet") : QStringLiteral("❌ Fehler")) +
                 QStringLiteral(" (Pin ") + QString::number(pin) + QLatin1Char(')'));
    co_return opened;
}

QCoro::Task<bool> UsbPrinterService::printReceipt(std::optional<QString>, QString, std::optional<QString>,
                                                  std::optional<QString>, std::optional<QString>, double, double, double,
                                                  QString, std::vector<ReceiptItem>, QString, PrinterModel,
                                                  std::optional<QString>, QString, QString, QDateTime, ReceiptOptions)
{
    if (!isConnected())
        co_return false;
    lcUsb(QStringLiteral("❌ Receipt error: ") + noSpooler());
    co_return false;
}

QCoro::Task<bool> UsbPrinterService::printKitchenReceipt(std::vector<ReceiptItem>, PrinterModel, QString, QString,
                                                         QDateTime, QString, KitchenTicketOptions)
{
    if (!isConnected())
        co_return false;
    lcUsb(QStringLiteral("❌ Kitchen receipt error: ") + noSpooler());
    co_return false;
}

QCoro::Task<bool> UsbPrinterService::printClosingReceipt(std::optional<QString>, std::vector<ClosingCategorySummary>,
                                                         QString, std::optional<QString>,
                                                         std::vector<ClosingPaymentSummary>, PrinterModel,
                                                         std::vector<ClosingStaffSummary>, std::vector<ClosingTaxSummary>,
                                                         QString, std::optional<QString>, ClosingTotals)
{
    if (!isConnected())
        co_return false;
    lcUsb(QStringLiteral("❌ Closing receipt error: ") + noSpooler());
    co_return false;
}

}  // namespace vpos
