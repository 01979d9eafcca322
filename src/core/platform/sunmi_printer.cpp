/*
 * Two printers without hardware: one refuses each call, the other turns each call into a command
 * in a list that can be compared with an expected layout. Both sets of methods are coroutines, so
 * what they throw reaches the caller when the task is awaited.
 */
#include "core/platform/sunmi_printer.h"

#include "core/platform/bluetooth.h"

namespace vpos::platform {

namespace {

[[noreturn]] void unavailable()
{
    throw PlatformUnavailableError(QStringLiteral("Sunmi-Drucker ist auf diesem Gerät nicht verfügbar"));
}

}  // namespace

QCoro::Task<> UnavailableSunmiPrinter::printText(QString, SunmiTextStyle)
{
    unavailable();
    // Never reached, but it makes the function a coroutine; without it the exception would leave
    // the call itself instead of the task.
    co_return;
}

QCoro::Task<> UnavailableSunmiPrinter::printSeparator()
{
    unavailable();
    co_return;
}

QCoro::Task<> UnavailableSunmiPrinter::lineWrap(int)
{
    unavailable();
    co_return;
}

QCoro::Task<> UnavailableSunmiPrinter::printQrCode(QString, int, SunmiQrErrorLevel, SunmiAlign)
{
    unavailable();
    co_return;
}

QCoro::Task<> UnavailableSunmiPrinter::cutPaper()
{
    unavailable();
    co_return;
}

void RecordingSunmiPrinter::record(SunmiCommand command)
{
    // With failAt 2, calls 0 and 1 are recorded and the next throws. That call adds nothing, so
    // the size stays 2 and later calls throw too.
    if (failAt >= 0 && int(commands.size()) == failAt)
        throw PlatformUnavailableError(failure);
    commands.push_back(std::move(command));
}

QCoro::Task<> RecordingSunmiPrinter::printText(QString text, SunmiTextStyle style)
{
    record({.kind = SunmiCommand::Kind::text, .text = std::move(text), .style = style});
    co_return;
}

QCoro::Task<> RecordingSunmiPrinter::printSeparator()
{
    record({.kind = SunmiCommand::Kind::separator});
    co_return;
}

QCoro::Task<> RecordingSunmiPrinter::lineWrap(int lines)
{
    record({.kind = SunmiCommand::Kind::lineWrap, .count = lines});
    co_return;
}

QCoro::Task<> RecordingSunmiPrinter::printQrCode(QString data, int moduleSize, SunmiQrErrorLevel level, SunmiAlign align)
{
    record({.kind = SunmiCommand::Kind::qrCode, .text = std::move(data), .style = {.align = align}, .count = moduleSize,
            .qrLevel = level});
    co_return;
}

QCoro::Task<> RecordingSunmiPrinter::cutPaper()
{
    record({.kind = SunmiCommand::Kind::cut});
    co_return;
}

}  // namespace vpos::platform
