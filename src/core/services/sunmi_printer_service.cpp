/*
 * Turns receipt, kitchen ticket and closing report data into a list of Sunmi commands and replays
 * them one by one on the platform's built-in printer. The three prints share one shape: build the
 * layout, await its replay, and turn an exception into a log line and false. The service keeps no
 * state between prints, and its methods take their data by value, so a suspended print still owns
 * what it reads.
 */
#include "core/services/sunmi_printer_service.h"

#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/services/printing/sunmi_layouts.h"
#include "core/utils/log.h"

namespace vpos {

namespace {

constexpr LogCategory lcSunmi("SunmiPrinter");

// Awaits each command before starting the next, so the paper follows the list's order. An
// exception leaves the remaining commands undone, a later cut included, and goes up to the calling
// print method. The list is held by reference and must outlive the coroutine: callers await within
// the expression that builds it, which keeps the temporary alive.
QCoro::Task<> play(const sunmi::Commands& commands)
{
    platform::SunmiPrinter& printer = platform::sunmiPrinter();
    using Kind = platform::SunmiCommand::Kind;
    for (const platform::SunmiCommand& c : commands) {
        switch (c.kind) {
        case Kind::text:
            co_await printer.printText(c.text, c.style);
            break;
        case Kind::separator:
            co_await printer.printSeparator();
            break;
        case Kind::lineWrap:
            co_await printer.lineWrap(c.count);
            break;
        case Kind::qrCode:
            // A QR command reuses the general fields: text, count, and of the style only the
            // alignment.
            co_await printer.printQrCode(c.text, c.count, c.qrLevel, c.style.align);
            break;
        case Kind::cut:
            co_await printer.cutPaper();
            break;
        }
    }
}

}  // namespace

QCoro::Task<bool> SunmiPrinterService::printReceipt(ReceiptData data) const
{
    try {
        // The layout is built inside the try as well, so its exceptions also end as false.
        co_await play(sunmi::buildReceipt(data));
        lcSunmi(QStringLiteral("✅ Receipt printed"));
        co_return true;
    } catch (const std::exception& e) {
        lcSunmi(QStringLiteral("printReceipt error: ") + errorText(e));
        co_return false;
    }
}

QCoro::Task<bool> SunmiPrinterService::printKitchenReceipt(std::vector<ReceiptItem> items, QString staffName,
                                                           QString tableName, QDateTime dateTime, QString title,
                                                           KitchenTicketOptions options) const
{
    try {
        co_await play(sunmi::buildKitchenTicket(items, staffName, tableName, dateTime, title, options));
        lcSunmi(QStringLiteral("✅ Kitchen receipt printed"));
        co_return true;
    } catch (const std::exception& e) {
        lcSunmi(QStringLiteral("printKitchenReceipt error: ") + errorText(e));
        co_return false;
    }
}

QCoro::Task<bool> SunmiPrinterService::printClosingReceipt(ClosingReportData data) const
{
    try {
        co_await play(sunmi::buildClosingReport(data, platform::clock().now()));
        co_return true;
    } catch (const std::exception& e) {
        lcSunmi(QStringLiteral("printClosingReceipt error: ") + errorText(e));
        co_return false;
    }
}

}  // namespace vpos
