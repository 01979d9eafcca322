/*
 * Pairs the names of the login, branch and staff routes with functions that build the page under
 * the parent they are given; the route match is ignored, so these pages take nothing from it.
 */
#include "core/routing/routes.h"
#include "features/auth/presentation/branch_selection_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/staff_selection_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> authRoutePages()
{
    return {
        {routes::names::login, [](const RouteMatch&, QWidget* parent) -> QWidget* { return new LoginScreen(parent); }},
        {routes::names::selectBranch, [](const RouteMatch&, QWidget* parent) -> QWidget* { return new BranchSelectionScreen(parent); }},
        {routes::names::selectStaff, [](const RouteMatch&, QWidget* parent) -> QWidget* { return new StaffSelectionScreen(parent); }},
    };
}

}  // namespace vpos
