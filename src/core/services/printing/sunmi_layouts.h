#pragma once
// The receipt, kitchen ticket and closing report for the built-in printer of
// a Sunmi device: 32 characters a line for every device, text handed to the
// vendor's printer service (no code page, no printer model), larger fonts in
// place of double size. Pure functions from what the caller passed to the
// list of printer-service calls; SunmiPrinterService plays them.
#include "core/platform/sunmi_printer.h"
#include "core/services/printing/layouts.h"

#include <QDateTime>

#include <vector>

namespace vpos::sunmi {

inline constexpr int kCharsPerLine = 32;

using Commands = std::vector<platform::SunmiCommand>;

// The ticket of a customer; ReceiptData::options.logoUrl is not used (no logo).
Commands buildReceipt(const ReceiptData& data);

Commands buildKitchenTicket(const std::vector<ReceiptItem>& items, const QString& staffName, const QString& tableName,
                            const QDateTime& dateTime, const QString& title, const KitchenTicketOptions& options);

// `today` stands in for a closing date that cannot be read. Throws
// std::invalid_argument when a period date (from/to) cannot be read.
Commands buildClosingReport(const ClosingReportData& data, const QDateTime& today);

// "label" and "value" on one line of 32 characters, at least one blank between.
QString spread(const QString& label, const QString& value);

}  // namespace vpos::sunmi
