/*
 * Supplies the functions that build the screen for each named route. A factory receives the
 * RouteMatch made by matchRoute and passes its decoded path parameters or query values to the
 * screen's constructor. The names used as keys and the parameter names must be spelled as in the
 * route table, because a misspelled parameter reads as an empty string and raises no error.
 * Installing the factories creates no screen; that happens when one is called.
 */
#include "core/routing/route_table.h"

#include "core/routing/app_router.h"
#include "features/admin/presentation/admin_webview_screen.h"
#include "features/auth/presentation/branch_selection_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/staff_selection_screen.h"
#include "features/checkout/presentation/checkout_qr_screen.h"
#include "features/checkout/presentation/checkout_screen.h"
#include "features/closing/presentation/closing_screen.h"
#include "features/closing/presentation/shift_closure_screen.h"
#include "features/expenses/presentation/expenses_screen.h"
#include "features/invoices/presentation/invoice_capture_screen.h"
#include "features/invoices/presentation/invoice_review_screen.h"
#include "features/map/presentation/table_map_screen.h"
#include "features/monitor/presentation/kitchen_monitor_screen.h"
#include "features/onboarding/presentation/server_setup_screen.h"
#include "features/order/presentation/order_screen.h"
#include "features/orders/presentation/orders_screen.h"
#include "features/settings/presentation/unified_settings_screen.h"

namespace vpos {

void installRouteTable()
{
    using M = RouteMatch;
    // The lambdas copy this string, so they do not depend on the local variable after the function
    // has returned.
    const QString branchId = QStringLiteral("branchId");
    // Each factory returns a new widget without handing it a parent, so the caller must take care
    // of its lifetime. The direct-sale route has no seat in its path and opens the order screen
    // with the fixed seat id "direct-sale". The invoice review gets the invoice id alone, although
    // its path also carries the branch.
    AppRouter::setScreenFactories({
        {QStringLiteral("server-setup"), [](const M&) -> QWidget* { return new ServerSetupScreen; }},
        {QStringLiteral("login"), [](const M&) -> QWidget* { return new LoginScreen; }},
        {QStringLiteral("select-branch"), [](const M&) -> QWidget* { return new BranchSelectionScreen; }},
        {QStringLiteral("select-staff"), [](const M&) -> QWidget* { return new StaffSelectionScreen; }},
        {QStringLiteral("admin-webview"), [](const M&) -> QWidget* { return new AdminWebViewScreen; }},
        {QStringLiteral("map"), [branchId](const M& m) -> QWidget* { return new TableMapScreen(m.param(branchId)); }},
        {QStringLiteral("direct-sale"),
         [branchId](const M& m) -> QWidget* { return new OrderScreen(m.param(branchId), QStringLiteral("direct-sale")); }},
        {QStringLiteral("order"),
         [branchId](const M& m) -> QWidget* { return new OrderScreen(m.param(branchId), m.param(QStringLiteral("seatId"))); }},
        {QStringLiteral("checkout"),
         [](const M& m) -> QWidget* {
             // This route names its parameters "branch" and "seat", not "branchId" and "seatId";
             // user and section are in the path but not passed on. A missing "split", or a value
             // other than "true", means no split.
             return new CheckoutScreen(m.param(QStringLiteral("branch")), m.param(QStringLiteral("seat")),
                                       m.queryValue(QStringLiteral("split")) == QLatin1String("true"));
         }},
        {QStringLiteral("checkout-qr"),
         [](const M& m) -> QWidget* {
             // The pattern has no parameters, so all four values come from the query. The amount
             // is read with a decimal point whatever the locale: "12.50" gives 12.5.
             bool ok = false;
             double amount = m.queryValue(QStringLiteral("amount")).toDouble(&ok);
             return new CheckoutQrScreen(m.queryValue(QStringLiteral("branchId")), m.queryValue(QStringLiteral("invoice")),
                                         m.queryValue(QStringLiteral("hash")), ok ? amount : 0.0);
         }},
        {QStringLiteral("orders"), [branchId](const M& m) -> QWidget* { return new OrdersScreen(m.param(branchId)); }},
        {QStringLiteral("closing"), [branchId](const M& m) -> QWidget* { return new ClosingScreen(m.param(branchId)); }},
        {QStringLiteral("shift-closure"), [branchId](const M& m) -> QWidget* { return new ShiftClosureScreen(m.param(branchId)); }},
        {QStringLiteral("expenses"), [branchId](const M& m) -> QWidget* { return new ExpensesScreen(m.param(branchId)); }},
        {QStringLiteral("invoice-capture"), [branchId](const M& m) -> QWidget* { return new InvoiceCaptureScreen(m.param(branchId)); }},
        {QStringLiteral("invoice-review"),
         [](const M& m) -> QWidget* { return new InvoiceReviewScreen(m.param(QStringLiteral("invoiceId"))); }},
        {QStringLiteral("monitor"), [branchId](const M& m) -> QWidget* { return new KitchenMonitorScreen(m.param(branchId)); }},
        {QStringLiteral("settings"), [](const M&) -> QWidget* { return new UnifiedSettingsScreen; }},
    });
}

}  // namespace vpos
