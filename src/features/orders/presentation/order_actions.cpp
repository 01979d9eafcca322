/*
 * Carries out the changes and prints of one invoice as coroutines that take what they need by
 * value and reach the screen through a ScreenLink, so they don't hold on to the widget. Each
 * awaits its request or print job inside a try block and turns an exception into a log entry and
 * an error notice. The three changes then log, notify and invalidate the list's provider, in that
 * order; cancelling and restoring also clear the selection. The two print runs end with a notice
 * and invalidate no provider.
 */
#include "features/orders/presentation/order_actions.h"

#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/map_provider.h"
#include "core/services/invoice_pdf_print_service.h"
#include "core/utils/log.h"
#include "features/checkout/services/checkout_devices.h"
#include "features/checkout/services/checkout_receipt.h"
#include "features/orders/data/orders_providers.h"
#include "features/orders/presentation/orders_screen.h"
#include "features/orders/services/order_receipt.h"
#include "features/orders/services/order_requests.h"

namespace vpos::orders {

namespace {

constexpr LogCategory lcOrders("OrdersScreen");

void reloadList(const ChangeContext& context)
{
    // The container is held by a QPointer, which turns null when the container is destroyed. A run
    // can finish after that, and then there is no list left to reload.
    if (context.container)
        context.container->invalidate(ordersProvider(context.branchId));
}

// A change failed: the invoice is as it was; the cashier learns why.
void tellFailure(const ScreenLink<OrdersScreen>& screen, const QString& prefix, const char* logged)
{
    // Has to be called from inside a catch block: std::current_exception() gives a null pointer
    // once the handler is left. The log gets errorText(), the cashier userText().
    const std::exception_ptr error = std::current_exception();
    // The logged prefixes hold an emoji, so they are read as UTF-8; Latin-1 would garble them.
    lcOrders(QString::fromUtf8(logged) + errorText(error));
    screen.notify({prefix + userText(error), NoticeKind::error});
}

}  // namespace

QString runKey(OrderAction action, const QString& orderId)
{
    // Cancelling order 42 gives "orders:cancel:42"; reprinting the same order gives another key,
    // so the two don't exclude each other.
    return QStringLiteral("orders:") + actionKey(action) + QLatin1Char(':') + orderId;
}

// The parameters are values because the coroutine frame must own them: a reference could dangle
// once the first co_await hands control back to the caller.
QCoro::Task<> changePaymentRun(ChangeContext context, QString orderId, QString paymentMethod, ScreenLink<OrdersScreen> screen)
{
    try {
        // The try block holds the request alone, so a failure in the steps after it is not
        // reported as a failed change.
        co_await changePaymentMethod(context.api, orderId, paymentMethod);
    } catch (const std::exception&) {
        tellFailure(screen, QStringLiteral("Fehler: "), "❌ Error changing payment method: ");
        co_return;
    }
    lcOrders(QStringLiteral("✅ Payment method of ") + orderId + QStringLiteral(" changed to ") + paymentMethod);
    screen.notify({QStringLiteral("Zahlungsart geändert"), NoticeKind::info});
    reloadList(context);
}

QCoro::Task<> cancelRun(ChangeContext context, QString orderId, QString reason, ScreenLink<OrdersScreen> screen)
{
    try {
        co_await cancelOrder(context.api, orderId, reason);
    } catch (const std::exception&) {
        tellFailure(screen, QStringLiteral("Fehler: "), "❌ Error canceling order: ");
        co_return;
    }
    lcOrders(QStringLiteral("✅ Order canceled: ") + orderId);
    screen.notify({QStringLiteral("Rechnung storniert"), NoticeKind::info});
    reloadList(context);
    // The id travels as an argument and the lambda captures nothing, so the callback refers to
    // nothing in this coroutine's frame.
    screen.with([](OrdersScreen& s, const QString& id) { s.clearSelectionOf(id); }, orderId);
}

QCoro::Task<> restoreRun(ChangeContext context, QString orderId, ScreenLink<OrdersScreen> screen)
{
    try {
        co_await restoreOrder(context.api, orderId);
    } catch (const std::exception&) {
        tellFailure(screen, QStringLiteral("Fehler beim Wiederherstellen: "), "❌ Error restoring invoice: ");
        co_return;
    }
    lcOrders(QStringLiteral("✅ Invoice restored: ") + orderId);
    screen.notify({QStringLiteral("Rechnung wurde wiederhergestellt."), NoticeKind::success});
    reloadList(context);
    // The table map has its own provider, keyed by the same branch, and needs the same null check
    // as the list.
    if (context.container)
        context.container->invalidate(mapDataProvider(context.branchId));
    screen.with([](OrdersScreen& s, const QString& id) { s.clearSelectionOf(id); }, orderId);
}

QCoro::Task<> reprintRun(std::shared_ptr<ApiClient> api, std::shared_ptr<CheckoutDevices> devices, QString orderId,
                         ScreenLink<OrdersScreen> screen)
{
    try {
        const json::Value answer = co_await loadOrderForPrint(api, orderId);
        // Receipt and printer both come from the one answer and are ready before the print is
        // awaited, which then takes them over by move.
        ReceiptData receipt = orderReceipt(answer, platform::clock().now());
        std::optional<PrinterInfo> printer = checkout::answerPrinter(answer);
        const ReceiptPrint print = co_await devices->printCustomerReceipt(std::move(receipt), std::move(printer));
        // A print that fails without an exception arrives here with printed false. For kind none
        // that flag is not looked at, since there was no printer to try.
        switch (print.printer) {
        case ReceiptPrinterKind::usb:
            screen.notify(print.printed ? Notice{QStringLiteral("Bon wurde gedruckt (USB)"), NoticeKind::success}
                                        : Notice{QStringLiteral("USB Druckfehler"), NoticeKind::error});
            break;
        case ReceiptPrinterKind::none:
            screen.notify({QStringLiteral("Kein Drucker konfiguriert"), NoticeKind::warning});
            break;
        case ReceiptPrinterKind::sunmi:
        case ReceiptPrinterKind::bluetooth:
        case ReceiptPrinterKind::network:
            screen.notify(print.printed ? Notice{QStringLiteral("Bon wurde gedruckt"), NoticeKind::success}
                                        : Notice{QStringLiteral("Druckfehler - Drucker nicht erreichbar"), NoticeKind::error});
            break;
        }
    } catch (const std::exception&) {
        const std::exception_ptr error = std::current_exception();
        lcOrders(QStringLiteral("Error printing receipt: ") + errorText(error));
        screen.notify({QStringLiteral("Fehler beim Drucken: ") + userText(error), NoticeKind::error});
    }
}

QCoro::Task<> printA4Run(std::shared_ptr<ApiClient> api, std::shared_ptr<platform::PdfPrintDialog> dialog,
                         QString invoiceNumber, ScreenLink<OrdersScreen> screen)
{
    try {
        // The service lives in the coroutine frame and so outlasts the awaited print.
        InvoicePdfPrintService service(std::move(api), std::move(dialog));
        const bool printed = co_await service.printInvoice(invoiceNumber);
        // False counts as the dialog being cancelled and is told as plain information; real
        // failures come as exceptions.
        screen.notify(printed ? Notice{QStringLiteral("A4 Rechnung wurde an den Systemdruck übergeben"), NoticeKind::success}
                              : Notice{QStringLiteral("A4-Druck abgebrochen"), NoticeKind::info});
    } catch (const std::exception&) {
        const std::exception_ptr error = std::current_exception();
        lcOrders(QStringLiteral("Error printing A4 invoice PDF: ") + errorText(error));
        screen.notify({QStringLiteral("Fehler beim A4-Druck: ") + userText(error), NoticeKind::error});
    }
}

}  // namespace vpos::orders
