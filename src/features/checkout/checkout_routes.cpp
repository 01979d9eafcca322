/*
 * Binds the two checkout routes to builders that read branch, seat, invoice and amount from the
 * matched URL and create each screen with the given parent.
 */
#include "core/routing/routes.h"
#include "features/checkout/presentation/checkout_qr_screen.h"
#include "features/checkout/presentation/checkout_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> checkoutRoutePages()
{
    return {
        {routes::names::checkout,
         [](const RouteMatch& m, QWidget* parent) -> QWidget* {
             // Only the exact text "true" turns split on.
             return new CheckoutScreen(m.param(QStringLiteral("branch")), m.param(QStringLiteral("seat")),
                                       m.queryValue(QStringLiteral("split")) == QLatin1String("true"), parent);
         }},
        {routes::names::checkoutQr,
         [](const RouteMatch& m, QWidget* parent) -> QWidget* {
             bool ok = false;
             // A missing or malformed amount leaves ok false, and the screen then gets 0.0.
             const double amount = m.queryValue(QStringLiteral("amount")).toDouble(&ok);
             return new CheckoutQrScreen(m.queryValue(QStringLiteral("branchId")), m.queryValue(QStringLiteral("invoice")),
                                         m.queryValue(QStringLiteral("hash")), ok ? amount : 0.0, parent);
         }},
    };
}

}  // namespace vpos
