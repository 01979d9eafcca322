#pragma once
// One kitchen or bar ticket to the printer it belongs to. A local printer
// that takes kitchen and bar tickets (the Sunmi built-in printer, the
// application's Windows queue, a Bluetooth printer) prints it; otherwise the
// network printer that the printer choice names for the branch's printer of
// the ticket's station (PrinterSelectionService::getNetworkPrinter).
//
//   KitchenTicket ticket{.title = "KÜCHE", .items = items, .staffName = staff,
//                        .tableName = table, .dateTime = now, .backendPrinter = settings.kitchenPrinter};
//   const bool printed = co_await printKitchenTicket(container, std::move(ticket));
//
// Callers decide what a station without a printer means for them; this
// prints only what it is given.
#include "core/models/pos_settings.h"
#include "core/services/printing/receipt_records.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vpos {

namespace state {
class ProviderContainer;
}

struct KitchenTicket {
    QString title;                              // "KÜCHE", "THEKE", "*** STORNO KÜCHE ***", ...
    std::vector<ReceiptItem> items;
    QString staffName;
    QString tableName;
    QDateTime dateTime;
    std::optional<PrinterInfo> backendPrinter;  // the branch's printer of that station
    bool showTableName = true;                  // false in kiosk mode
};

// True when a printer took the ticket; false when none could be chosen, the
// printer failed or the ticket has no lines. Never throws; a failure is
// logged under `logComponent`.
QCoro::Task<bool> printKitchenTicket(state::ProviderContainer& container, KitchenTicket ticket,
                                     const char* logComponent = "KitchenTicket");

}  // namespace vpos
