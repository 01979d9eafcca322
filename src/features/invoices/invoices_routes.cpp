#include "core/routing/routes.h"
#include "features/invoices/presentation/invoice_capture_screen.h"
#include "features/invoices/presentation/invoice_review_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> invoicesRoutePages()
{
    return {
        {routes::names::invoiceCapture,
         [](const RouteMatch& m) -> QWidget* { return new InvoiceCaptureScreen(m.param(QStringLiteral("branchId"))); }},
        // The review needs the invoice only; the branch of the path is not passed on.
        {routes::names::invoiceReview,
         [](const RouteMatch& m) -> QWidget* { return new InvoiceReviewScreen(m.param(QStringLiteral("invoiceId"))); }},
    };
}

}  // namespace vpos
