#pragma once
// The work behind the orders screen's actions, as runs the application owns:
// each goes on when the screen is left, tells the cashier how it went (on
// the screen while it is shown, at window level after), and reloads the
// list. One run per invoice and action at a time (its key).
#include "core/models/order.h"
#include "core/network/api_client.h"
#include "core/platform/pdf_print_dialog.h"
#include "core/state/provider.h"
#include "features/orders/models/orders_rules.h"
#include "shared/screen/screen_link.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace vpos {

class CheckoutDevices;
class OrdersScreen;

namespace orders {

// "orders:<action>:<order id>"
QString runKey(OrderAction action, const QString& orderId);

// What the changes of an invoice take along: the client, and the container
// and branch of the list they reload.
struct ChangeContext {
    std::shared_ptr<ApiClient> api;
    QPointer<state::ProviderContainer> container;
    QString branchId;
};

// "Zahlungsart geändert" and a reload; the detail then shows the invoice as reloaded.
QCoro::Task<> changePaymentRun(ChangeContext context, QString orderId, QString paymentMethod, ScreenLink<OrdersScreen> screen);
// "Rechnung storniert", a reload and the selection cleared.
QCoro::Task<> cancelRun(ChangeContext context, QString orderId, QString reason, ScreenLink<OrdersScreen> screen);
// "Rechnung wurde wiederhergestellt.", a reload of the list and of the
// table map (the table is open again), the selection cleared.
QCoro::Task<> restoreRun(ChangeContext context, QString orderId, ScreenLink<OrdersScreen> screen);
// The receipt again, from GET "/api/pos/order/<id>", on the printer the
// checkout's first print chose.
QCoro::Task<> reprintRun(std::shared_ptr<ApiClient> api, std::shared_ptr<CheckoutDevices> devices, QString orderId,
                         ScreenLink<OrdersScreen> screen);
// The back end's A4 invoice through the system print dialog.
QCoro::Task<> printA4Run(std::shared_ptr<ApiClient> api, std::shared_ptr<platform::PdfPrintDialog> dialog,
                         QString invoiceNumber, ScreenLink<OrdersScreen> screen);

}  // namespace orders
}  // namespace vpos
