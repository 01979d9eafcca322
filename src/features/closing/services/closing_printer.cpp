/*
 * Prints a closing report and turns the outcome into a notice for the cashier. loadAndPrintClosing
 * awaits the report and hands it to printClosingReportNotice, which calls printClosingReport and
 * translates its result or exception into text. printClosingReport tries the printers in a fixed
 * order and reads the branch details once, for both the name and the network printer. The
 * functions share no state; the provider container comes as a weak pointer and is checked at each
 * use, since it can go while a coroutine is suspended.
 */
#include "features/closing/services/closing_printer.h"

#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/providers/printer_provider.h"
#include "core/services/printer_selection_service.h"
#include "core/services/printer_service.h"
#include "core/services/sunmi_printer_service.h"
#include "core/services/usb_printer_service.h"
#include "core/utils/log.h"

#include <cmath>
#include <limits>

namespace vpos {

namespace {

constexpr LogCategory lcPrint("ClosingPrint");

// A QPointer turns null when its object is destroyed, and this makes that an exception instead of
// a null dereference. Call it anew after every co_await; a reference kept across one could dangle.
state::ProviderContainer& alive(const QPointer<state::ProviderContainer>& container)
{
    if (!container)
        throw state::ProviderError(QStringLiteral("the application's providers are gone"));
    return *container;
}

// The branch's name: a text, or none (no details, no name).
std::optional<QString> branchNameOf(const std::optional<json::Value>& details)
{
    if (!details)
        return std::nullopt;
    const json::RecordReader branch(*details, "BranchDetails");
    return branch.optionalString("name");
}

// The back end's receipt printer of the branch, as the printer choice takes it.
struct BackendPrinter {
    std::optional<QString> ipAddress;
    std::optional<QString> model;
    int port = kDefaultPrinterPort;
};

BackendPrinter backendPrinterOf(const std::optional<json::Value>& details)
{
    // Without details, or without a printer object in them, the result has no address, no model
    // and the default port.
    BackendPrinter printer;
    if (!details)
        return printer;
    const json::RecordReader branch(*details, "BranchDetails");
    const std::optional<json::Value> object = branch.optionalObject("printer");
    if (!object)
        return printer;
    const json::RecordReader r(*object, "BranchPrinter");
    printer.ipAddress = r.optionalString("ipAddress");
    printer.model = r.optionalString("model");
    if (const std::optional<double> port = r.optionalNumber("port")) {
        // Any number, cut to a whole port.
        if (!std::isfinite(*port) || *port < 1 || *port > 65535)
            r.fail("port", QStringLiteral("kein gültiger Port"));
        // The range test sees the number before it is cut: 9100.7 becomes 9100, while 0.5 and
        // 65535.5 are refused. isfinite is needed for NaN, which would pass both comparisons.
        printer.port = int(std::trunc(*port));
    }
    return printer;
}

}  // namespace

// The parameters are values because the coroutine can resume after the caller's arguments are
// gone. The report is also changed on the way.
QCoro::Task<ClosingPrintResult> printClosingReport(QPointer<state::ProviderContainer> container, QString branchId,
                                                    ClosingReportData report)
{
    const std::optional<json::Value> details = co_await alive(container).future(branchDetailsProvider(branchId));
    report.branchName = branchNameOf(details);

    const std::shared_ptr<PrinterSelectionService> selection = alive(container).read(printerSelectionServiceProvider);
    // A built-in printer that returns false does not end the attempt; the report goes on to the
    // next kind of printer.
    if (const std::shared_ptr<SunmiPrinterService> sunmi = co_await selection->getSunmiIfSelected())
        if (co_await sunmi->printClosingReceipt(report))
            co_return ClosingPrintResult::printed;

    // Read only after the built-in printer had its turn, so printer details of the wrong kind
    // cannot spoil a report it has already printed.
    const BackendPrinter backend = backendPrinterOf(details);
    const PrinterModel model = co_await alive(container).future(printerModelProvider);
    // Once a USB printer is selected its answer is final: false gives noPrinter, and the network
    // printer is not asked.
    if (const std::shared_ptr<UsbPrinterService> usb = co_await selection->getUsbIfSelected()) {
        lcPrint(QStringLiteral("🖨️ ") + report.title + QStringLiteral(" on ") + usb->printerName().value_or(QString()));
        const bool printed = co_await usb->printClosingReceipt(
            report.branchName, report.categorySummaries, report.closingDate, report.fromDate, report.paymentSummaries,
            model, report.staffSummaries, report.taxSummaries, report.title, report.toDate, report.totals);
        co_return printed ? ClosingPrintResult::printed : ClosingPrintResult::noPrinter;
    }

    // The branch's address, model and port are only candidates here; the selection service
    // decides, and an empty answer means there is nothing to print on.
    const std::optional<SelectedNetworkPrinter> printer =
        co_await selection->getNetworkPrinter(backend.ipAddress, backend.model, backend.port);
    if (!printer)
        co_return ClosingPrintResult::noPrinter;
    lcPrint(QStringLiteral("🖨️ ") + report.title + QStringLiteral(" on ") + printer->ipAddress + QLatin1Char(':') +
            QString::number(printer->port));
    // The service is a local of the coroutine and so lives in its frame until the awaited print
    // has finished.
    const PrinterService service(printer->ipAddress, printer->port, printer->model);
    const bool printed = co_await service.printClosingReceipt(
        report.branchName, report.categorySummaries, report.closingDate, report.fromDate, report.paymentSummaries,
        report.staffSummaries, report.taxSummaries, report.title, report.toDate, report.totals);
    co_return printed ? ClosingPrintResult::printed : ClosingPrintResult::noPrinter;
}

QCoro::Task<std::optional<Notice>> printClosingReportNotice(QPointer<state::ProviderContainer> container, QString branchId,
                                                            ClosingReportData report)
{
    constexpr auto kToast = std::chrono::milliseconds(2000);
    try {
        const ClosingPrintResult result = co_await printClosingReport(container, branchId, std::move(report));
        if (result == ClosingPrintResult::printed)
            co_return std::nullopt;
        lcPrint(QStringLiteral("❌ No printer took the report"));
        co_return Notice{QStringLiteral("Kein Drucker verfügbar"), NoticeKind::error, kToast};
    } catch (const std::exception&) {
        // Holds the exception so that it can be described twice: errorText for the log, and the
        // user message for the cashier.
        const std::exception_ptr error = std::current_exception();
        lcPrint(QStringLiteral("❌ ") + errorText(error));
        co_return Notice{QStringLiteral("Druck fehlgeschlagen: ") + ErrorHandler::userMessage(error), NoticeKind::error, kToast};
    }
}

QCoro::Task<> loadAndPrintClosing(QCoro::Task<ClosingReportData> load, QString loadFailurePrefix,
                                  QPointer<state::ProviderContainer> container, QString branchId,
                                  std::function<void(const Notice&)> tell, LogCategory log)
{
    // Declared outside the try so that the handler covers the load alone. A failed load is told
    // with the caller's prefix and ends the run; a failed print brings its own text.
    ClosingReportData report;
    try {
        report = co_await std::move(load);
    } catch (const std::exception&) {
        const std::exception_ptr error = std::current_exception();
        log(QStringLiteral("❌ Error loading the closing to print: ") + errorText(error));
        tell({loadFailurePrefix + ErrorHandler::userMessage(error), NoticeKind::error, std::chrono::milliseconds(2000)});
        co_return;
    }
    // An empty notice means the report was printed, and then tell is not called.
    if (const std::optional<Notice> notice = co_await printClosingReportNotice(container, branchId, std::move(report)))
        tell(*notice);
}

}  // namespace vpos
