#pragma once
// A receipt as the paper shows it: printed by the till's printer service on a
// fake network printer and decoded again. A receipt that did not print comes
// back with that in its errors.
#include "core/services/printer_service.h"
#include "core/services/printing/layouts.h"

#include "await.h"
#include "escpos_decoder.h"
#include "fake_printer.h"

namespace vpos::test {

inline PrintedDocument printedReceipt(const ReceiptData& r)
{
    FakeNetworkPrinter printer;
    const PrinterService service(printer.address(), printer.port());
    const bool sent = await(service.printReceipt(r.address, r.cityLine, r.companyName, r.phone, r.vatNumber, r.subtotal,
                                                 r.taxAmount, r.total, r.receiptNumber, r.items, r.paymentMethod,
                                                 r.staffName, r.tableName, r.dateTime, r.options));
    if (!sent || !printer.waitForJobs(1)) {
        PrintedDocument nothing;
        nothing.errors << QStringLiteral("the printer took no receipt");
        return nothing;
    }
    return decodeEscPos(printer.lastJob());
}

}  // namespace vpos::test
