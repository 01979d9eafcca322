/*
 * Opens the same OrderScreen for both routes: the direct sale passes the fixed seat id
 * "direct-sale", while the order route passes on its own seatId parameter, each with the route's
 * branchId.
 */
#include "core/routing/routes.h"
#include "features/order/presentation/order_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> orderRoutePages()
{
    return {
        {routes::names::directSale,
         [](const RouteMatch& m, QWidget* parent) -> QWidget* {
             return new OrderScreen(m.param(QStringLiteral("branchId")), QStringLiteral("direct-sale"), parent);
         }},
        {routes::names::order,
         [](const RouteMatch& m, QWidget* parent) -> QWidget* {
             return new OrderScreen(m.param(QStringLiteral("branchId")), m.param(QStringLiteral("seatId")), parent);
         }},
    };
}

}  // namespace vpos
