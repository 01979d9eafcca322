/*
 * Lists the pages of the closing area, pairing each route name with a function that creates its
 * screen from the route's "branchId" parameter and passes the parent widget on to it.
 */
#include "core/routing/routes.h"
#include "features/closing/presentation/closing_screen.h"
#include "features/closing/presentation/shift_closure_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> closingRoutePages()
{
    return {
        {routes::names::closing,
         [](const RouteMatch& m, QWidget* parent) -> QWidget* { return new ClosingScreen(m.param(QStringLiteral("branchId")), parent); }},
        {routes::names::shiftClosure,
         [](const RouteMatch& m, QWidget* parent) -> QWidget* { return new ShiftClosureScreen(m.param(QStringLiteral("branchId")), parent); }},
    };
}

}  // namespace vpos
