/*
 * Picks the printer for a kitchen or bar ticket and reports by a bool whether printing succeeded.
 * The till's own printer is tried first, if it is set to handle such tickets, in the order Sunmi,
 * USB, Bluetooth; the first one selected settles the result. If none is selected, or the till does
 * not handle these tickets, a network printer is looked up.
 */
#include "core/services/kitchen_ticket_printer.h"

#include "core/error/exceptions.h"
#include "core/providers/printer_provider.h"
#include "core/services/bluetooth_printer_service.h"
#include "core/services/printer_selection_service.h"
#include "core/services/printer_service.h"
#include "core/services/sunmi_printer_service.h"
#include "core/services/usb_printer_service.h"
#include "core/state/provider.h"
#include "core/utils/log.h"

#include <QPointer>

namespace vpos {

// The ticket is owned by the coroutine, but logComponent is a bare pointer used after waits, so
// its text must outlive the task; a string literal does.
QCoro::Task<bool> printKitchenTicket(state::ProviderContainer& container, KitchenTicket ticket, const char* logComponent)
{
    if (ticket.items.empty())
        co_return false;
    // The container may go while a printer answers (the till signs out).
    const QPointer<state::ProviderContainer> alive(&container);
    try {
        // Held as a shared pointer, so the selection service stays valid through the waits below
        // even if the container is destroyed meanwhile.
        const std::shared_ptr<PrinterSelectionService> selection = container.read(printerSelectionServiceProvider);
        const KitchenTicketOptions options{.showTableName = ticket.showTableName};
        if (co_await selection->localHandlesKitchenAndBar()) {
            if (const std::shared_ptr<SunmiPrinterService> sunmi = co_await selection->getSunmiIfSelected())
                co_return co_await sunmi->printKitchenReceipt(std::move(ticket.items), ticket.staffName, ticket.tableName,
                                                              ticket.dateTime, ticket.title, options);
            if (const std::shared_ptr<UsbPrinterService> usb = co_await selection->getUsbIfSelected()) {
                // The USB branch needs the container again, after several waits. The QPointer
                // turns null when the container is destroyed, and the ticket then counts as not
                // printed.
                if (!alive)
                    co_return false;
                const PrinterModel model = co_await alive->future(printerModelProvider);
                co_return co_await usb->printKitchenReceipt(std::move(ticket.items), model, ticket.staffName,
                                                            ticket.tableName, ticket.dateTime, ticket.title, options);
            }
            if (const std::shared_ptr<BluetoothPrinterService> bluetooth = co_await selection->getBluetoothIfSelected()) {
                const bool printed = co_await bluetooth->printTest();
                if (!printed)
                    log(logComponent,
                        QStringLiteral("Bluetooth printer selected but kitchen receipt printing is not fully implemented yet"));
                co_return printed;
            }
        }
        std::optional<QString> ip;
        std::optional<QString> model;
        std::optional<int> port;
        // Without a printer from the back end all three values stay unset, and getNetworkPrinter
        // has to choose without them.
        if (ticket.backendPrinter) {
            ip = ticket.backendPrinter->ipAddress.trimmed();
            model = ticket.backendPrinter->model;
            port = ticket.backendPrinter->port;
        }
        const std::optional<SelectedNetworkPrinter> printer = co_await selection->getNetworkPrinter(ip, model, port);
        if (!printer) {
            log(logComponent, QStringLiteral("Kein Drucker für ") + ticket.title + QStringLiteral(" gefunden"));
            co_return false;
        }
        // This local lives in the coroutine's frame, so it lasts until the awaited print ends.
        // Awaiting inside the try also lets the handler below catch print errors.
        const PrinterService service(printer->ipAddress, printer->port, printer->model);
        co_return co_await service.printKitchenReceipt(std::move(ticket.items), ticket.staffName, ticket.tableName,
                                                       ticket.dateTime, ticket.title, options);
    } catch (const std::exception& error) {
        // Errors stop here, so the caller gets the same false for an empty ticket, no printer or a
        // failed print; the log tells the last two apart.
        log(logComponent, QStringLiteral("Kitchen ticket not printed: ") + errorText(error));
        co_return false;
    }
}

}  // namespace vpos
