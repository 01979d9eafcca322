/*
 * Supplies the router's orders entry: every match builds a new OrdersScreen from the route's
 * branchId parameter and the given parent.
 */
#include "core/routing/routes.h"
#include "features/orders/presentation/orders_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> ordersRoutePages()
{
    return {{routes::names::orders,
             [](const RouteMatch& m, QWidget* parent) -> QWidget* { return new OrdersScreen(m.param(QStringLiteral("branchId")), parent); }}};
}

}  // namespace vpos
