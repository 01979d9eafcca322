/*
 * Supplies the single page route for server setup, building a new screen for each request under
 * the given parent.
 */
#include "core/routing/routes.h"
#include "features/onboarding/presentation/server_setup_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> onboardingRoutePages()
{
    return {{routes::names::serverSetup, [](const RouteMatch&, QWidget* parent) -> QWidget* { return new ServerSetupScreen(parent); }}};
}

}  // namespace vpos
