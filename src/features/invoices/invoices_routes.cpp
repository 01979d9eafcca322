#include "core/routing/routes.h"
#include "features/invoices/presentation/invoice_capture_screen.h"
#include "features/invoices/presentation/invoice_review_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> invoicesRoutePages()
{
    return {
        {routes::names::invoiceCapture,
         [](const RouteMatch& m, QWidget* parent) -> QWidget* { return new InvoiceCaptureScreen(m.param(QStringLiteral("branchId")), parent); }},
        // The review reads the invoice only; the branch leads back to the table map
        // when there is no page to return to.
        {routes::names::invoiceReview,
         [](const RouteMatch& m, QWidget* parent) -> QWidget* {
             return new InvoiceReviewScreen(m.param(QStringLiteral("invoiceId")), m.param(QStringLiteral("branchId")), parent);
         }},
    };
}

}  // namespace vpos
