/*
 * Maps the monitor route to a factory that builds a KitchenMonitorScreen for the branch in the
 * route's "branchId" parameter.
 */
#include "core/routing/routes.h"
#include "features/monitor/presentation/kitchen_monitor_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> monitorRoutePages()
{
    return {{routes::names::monitor,
             [](const RouteMatch& m, QWidget* parent) -> QWidget* { return new KitchenMonitorScreen(m.param(QStringLiteral("branchId")), parent); }}};
}

}  // namespace vpos
