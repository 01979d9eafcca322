/*
 * Supplies the map's route page, whose factory builds a TableMapScreen under the given parent for
 * the matched branchId.
 */
#include "core/routing/routes.h"
#include "features/map/presentation/table_map_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> mapRoutePages()
{
    return {{routes::names::map,
             [](const RouteMatch& m, QWidget* parent) -> QWidget* { return new TableMapScreen(m.param(QStringLiteral("branchId")), parent); }}};
}

}  // namespace vpos
