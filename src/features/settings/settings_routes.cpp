/*
 * Maps the settings route name to a builder that creates a new settings screen under the given
 * parent.
 */
#include "core/routing/routes.h"
#include "features/settings/presentation/unified_settings_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> settingsRoutePages()
{
    return {{routes::names::settings, [](const RouteMatch&, QWidget* parent) -> QWidget* { return new UnifiedSettingsScreen(parent); }}};
}

}  // namespace vpos
