/*
 * Maps the expenses route to a new ExpensesScreen for the route's "branchId", created under the
 * parent passed in.
 */
#include "core/routing/routes.h"
#include "features/expenses/presentation/expenses_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> expensesRoutePages()
{
    return {{routes::names::expenses,
             [](const RouteMatch& m, QWidget* parent) -> QWidget* { return new ExpensesScreen(m.param(QStringLiteral("branchId")), parent); }}};
}

}  // namespace vpos
