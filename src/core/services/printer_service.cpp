/*
 * Sends receipts, kitchen tickets, card slips, closing reports and drawer pulses to one network
 * printer. Each public method copies the service and its arguments into a static coroutine, which
 * builds the bytes for the printer's profile and passes them to sendToPrinter. That one place
 * consults the availability record of the address, picks the transport by model and records the
 * outcome. Exceptions end in the coroutines, which log them and answer false, so callers see one
 * bool for success or failure.
 */
#include "core/services/printer_service.h"

#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/services/printing/logo.h"
#include "core/services/printing/printer_transport.h"
#include "core/utils/log.h"

#include <exception>

namespace vpos {

namespace {

const char* const kComponent = "PrinterService";

void plog(const QString& message)
{
    log(kComponent, message);
}

}  // namespace

// The profile is fixed here from the model, so layout and transport choice rest on the same model
// for the life of the object.
PrinterService::PrinterService(QString ipAddress, int port, PrinterModel printerModel)
    : m_ipAddress(std::move(ipAddress))
    , m_port(port)
    , m_printerModel(printerModel)
    , m_profile(PrinterProfile::fromModel(printerModel))
{
}

// The record is kept outside this object and looked up by address alone. A service built anew for
// each print therefore still sees what an earlier one found, and the port plays no part.
bool PrinterService::shouldAttemptPrint() const
{
    return printing::PrinterAvailability::shouldAttemptPrint(m_ipAddress);
}

std::chrono::milliseconds PrinterService::effectiveTimeout() const
{
    return printing::PrinterAvailability::effectiveTimeout(m_ipAddress);
}

void PrinterService::markAvailability(bool success) const
{
    printing::PrinterAvailability::markAvailability(m_ipAddress, success);
}

// Static, with the service taken by value: a coroutine keeps its parameters in its own frame, so
// the print goes on even when the object it was called on, often a temporary, is gone. A reference
// or a this pointer would dangle after the first wait.
QCoro::Task<bool> PrinterService::sendToPrinter(PrinterService self, QByteArray bytes)
{
    // Leaves without recording anything: nothing was sent, so the skip tells nothing new about the
    // printer.
    if (!self.shouldAttemptPrint()) {
        plog(QStringLiteral("⚠️ Skipping print - recent failure cached"));
        co_return false;
    }
    const auto timeout = self.effectiveTimeout();
    bool result = false;
    // This model gets its bytes wrapped in an HTTP request, for which the configured port is not
    // used. The others take the raw bytes over TCP on that port.
    if (self.m_printerModel == PrinterModel::tmT88VII) {
        plog(QStringLiteral("🖨️ TM-T88VII detected → using ePOS-Print (HTTP)"));
        result = co_await printing::sendToPrinterViaEposPrintHttps(self.m_ipAddress, std::move(bytes), timeout);
    } else {
        result = co_await printing::sendToPrinterViaTcp(self.m_ipAddress, self.m_port, std::move(bytes), timeout);
    }
    // Recorded for success as well as failure, so the next job for this address is judged by the
    // latest answer of a transport.
    self.markAvailability(result);
    co_return result;
}

// ---------------------------------------------------------------------------

QCoro::Task<bool> PrinterService::printReceipt(std::optional<QString> address, QString cityLine, std::optional<QString> companyName,
                                               std::optional<QString> phone, std::optional<QString> vatNumber, double subtotal,
                                               double taxAmount, double total, QString receiptNumber, std::vector<ReceiptItem> items,
                                               QString paymentMethod, QString staffName, QString tableName, QDateTime dateTime,
                                               ReceiptOptions options) const
{
    // Only packs the arguments; the work happens in runReceipt, which receives a copy of this
    // service. The designated initialisers have to follow the member order of ReceiptData, so a
    // new field goes in at its declared place.
    return runReceipt(*this, ReceiptData{
                                 .address = std::move(address),
                                 .cityLine = std::move(cityLine),
                                 .companyName = std::move(companyName),
                                 .phone = std::move(phone),
                                 .vatNumber = std::move(vatNumber),
                                 .subtotal = subtotal,
                                 .taxAmount = taxAmount,
                                 .total = total,
                                 .receiptNumber = std::move(receiptNumber),
                                 .items = std::move(items),
                                 .paymentMethod = std::move(paymentMethod),
                                 .staffName = std::move(staffName),
                                 .tableName = std::move(tableName),
                                 .dateTime = std::move(dateTime),
                                 .options = std::move(options),
                             });
}

// The logo is loaded first because the layout is built in one go and needs the finished image.
// Everything after the first log line runs inside the try, so a failure of the loading, the layout
// or the sending ends in false.
QCoro::Task<bool> PrinterService::runReceipt(PrinterService self, ReceiptData data)
{
    plog(QStringLiteral("Connecting to printer at ") + self.m_ipAddress + QLatin1Char(':') + QString::number(self.m_port));
    try {
        // Stays empty when no URL is given or the load yields no image; the layout then gets a
        // null pointer and is built without a logo.
        std::optional<QImage> logo;
        if (data.options.logoUrl && !data.options.logoUrl->isEmpty())
            logo = co_await printing::loadAndPrepareLogoImage(*data.options.logoUrl);
        // The pointer refers to the local optional above, which lives in the coroutine's frame
        // until the end of the block.
        QByteArray bytes = layout::buildReceipt(data, self.m_profile, logo ? &*logo : nullptr);
        const bool printed = co_await sendToPrinter(self, std::move(bytes));
        plog(printed ? QStringLiteral("✅ Receipt printed successfully") : QStringLiteral("❌ Failed to print receipt"));
        co_return printed;
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        plog(QStringLiteral("❌ Print error: ") + error);
        // The kind of error is told from its text, with upper and lower case distinguished. It
        // only chooses the hints in the log; the answer is false in each case.
        if (error.contains(QLatin1String("TimeoutException")) || error.contains(QLatin1String("timeout"))) {
            plog(QStringLiteral("⏱️ Timeout: Drucker nicht erreichbar nach 8s"));
            plog(QStringLiteral("💡 Tipp: Prüfen Sie Netzwerkverbindung und Drucker-IP (") + self.m_ipAddress + QLatin1Char(')'));
        } else if (error.contains(QLatin1String("SocketException")) || error.contains(QLatin1String("Connection refused"))) {
            plog(QStringLiteral("🔌 Verbindungsfehler: Drucker antwortet nicht"));
            plog(QStringLiteral("💡 Tipp: Ist der Drucker eingeschaltet und im Netzwerk?"));
        }
        co_return false;
    }
}

// Takes neither prices nor branch data of its own; what the ticket shows comes from the items, the
// two lines of text, the time and the options.
QCoro::Task<bool> PrinterService::printKitchenReceipt(std::vector<ReceiptItem> items, QString staffName, QString tableName,
                                                      QDateTime dateTime, QString title, KitchenTicketOptions options) const
{
    return runKitchenReceipt(*this, std::move(items), std::move(staffName), std::move(tableName), std::move(dateTime),
                             std::move(title), options);
}

QCoro::Task<bool> PrinterService::runKitchenReceipt(PrinterService self, std::vector<ReceiptItem> items, QString staffName,
                                                    QString tableName, QDateTime dateTime, QString title,
                                                    KitchenTicketOptions options)
{
    plog(QStringLiteral("Printing kitchen/bar receipt: ") + title);
    try {
        // Built inside the try, so that an error in the layout is answered with false like one
        // from the printer.
        QByteArray bytes = layout::buildKitchenTicket(items, staffName, tableName, dateTime, title, options, self.m_profile);
        // The wait has to stand here: handing back the task without awaiting it would let its
        // exceptions get past the catch below.
        co_return co_await sendToPrinter(self, std::move(bytes));
    } catch (const std::exception& e) {
        plog(QStringLiteral("❌ Kitchen receipt error: ") + errorText(e));
        co_return false;
    }
}

QCoro::Task<bool> PrinterService::printCardSlips(QList<QStringList> slips) const
{
    return runCardSlips(*this, std::move(slips));
}

// All slips go into one block of bytes and one transmission, so there is a single answer for the
// lot and not one per slip.
QCoro::Task<bool> PrinterService::runCardSlips(PrinterService self, QList<QStringList> slips)
{
    plog(QStringLiteral("Printing %1 card slip(s)").arg(slips.size()));
    try {
        QByteArray bytes = layout::buildCardSlips(slips, self.m_profile);
        co_return co_await sendToPrinter(self, std::move(bytes));
    } catch (const std::exception& e) {
        plog(QStringLiteral("❌ Card slip error: ") + errorText(e));
        co_return false;
    }
}

// Pin 0 selects the first drawer output and each other number the second, so pin 5 is sent as 1.
// The result has five bytes; for pin 0 the third is a zero byte.
QByteArray cashDrawerPulse(int pin)
{
    QByteArray pulse("\x1B\x70", 2);
    // Appended as a single char because the zero is data; within a plain C string it would count
    // as the end.
    pulse.append(char(pin == 0 ? 0 : 1));
    pulse.append("\x19\xFA", 2);
    return pulse;
}

QCoro::Task<bool> PrinterService::openCashDrawer(int pin) const
{
    return runCashDrawer(*this, pin);
}

// The pulse takes the same way as a print: a printer with a cached failure is skipped here too,
// which is logged and answered as a failed opening, and the transport depends on the model.
QCoro::Task<bool> PrinterService::runCashDrawer(PrinterService self, int pin)
{
    try {
        const bool opened = co_await sendToPrinter(self, cashDrawerPulse(pin));
        plog(QStringLiteral("Kassenlade: ") + (opened ? QStringLiteral("✅ geöffnet") : QStringLiteral("❌ Fehler")) +
             QStringLiteral(" (Pin ") + QString::number(pin) + QLatin1Char(')'));
        co_return opened;
    } catch (const std::exception& e) {
        plog(QStringLiteral("Kassenlade Fehler: ") + errorText(e));
        co_return false;
    }
}

QCoro::Task<bool> PrinterService::printClosingReceipt(std::optional<QString> branchName,
                                                      std::vector<ClosingCategorySummary> categorySummaries, QString closingDate,
                                                      std::optional<QString> fromDate,
                                                      std::vector<ClosingPaymentSummary> paymentSummaries,
                                                      std::vector<ClosingStaffSummary> staffSummaries,
                                                      std::vector<ClosingTaxSummary> taxSummaries, QString title,
                                                      std::optional<QString> toDate, ClosingTotals totals) const
{
    // Hands over the finished sums as they are; nothing is added up or checked here. As with the
    // receipt, the order of the initialisers is that of the struct.
    return runClosingReceipt(*this, ClosingReportData{
                                        .branchName = std::move(branchName),
                                        .categorySummaries = std::move(categorySummaries),
                                        .closingDate = std::move(closingDate),
                                        .fromDate = std::move(fromDate),
                                        .paymentSummaries = std::move(paymentSummaries),
                                        .staffSummaries = std::move(staffSummaries),
                                        .taxSummaries = std::move(taxSummaries),
                                        .title = std::move(title),
                                        .toDate = std::move(toDate),
                                        .totals = totals,
                                    });
}

QCoro::Task<bool> PrinterService::runClosingReceipt(PrinterService self, ClosingReportData data)
{
    try {
        // The clock is read when the report is built, apart from closingDate, which is a text
        // given by the caller. Going through the platform clock lets the time be controlled from
        // one place.
        QByteArray bytes = layout::buildClosingReport(data, self.m_profile, platform::clock().now());
        co_return co_await sendToPrinter(self, std::move(bytes));
    } catch (const std::exception& e) {
        plog(QStringLiteral("❌ Closing receipt error: ") + errorText(e));
        co_return false;
    }
}

}  // namespace vpos
