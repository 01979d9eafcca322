#pragma once
// The built-in printer of a Sunmi device. The printer choice never picks it
// on a desktop till (there is no such printer: every print reports false);
// it stands here so that every print path has its counterpart.
//
// Each print plays its layout (printing/sunmi_layouts.h) on the platform's
// Sunmi printer service and completes with true after the paper cut; any
// failure is logged ("[SunmiPrinter] ...") and gives false. Nothing throws.
#include "core/services/printing/layouts.h"

#include <QCoroTask>

namespace vpos {

class SunmiPrinterService {
public:
    // The customer receipt from the arguments of the network printer's;
    // no logo (`data.options.logoUrl` is not read).
    QCoro::Task<bool> printReceipt(ReceiptData data) const;
    QCoro::Task<bool> printKitchenReceipt(std::vector<ReceiptItem> items, QString staffName, QString tableName,
                                          QDateTime dateTime, QString title, KitchenTicketOptions options = {}) const;
    QCoro::Task<bool> printClosingReceipt(ClosingReportData data) const;
};

}  // namespace vpos
