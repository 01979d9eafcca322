/*
 * Pairs the administration route's name with a function that builds its page under the given
 * parent.
 */
#include "core/routing/routes.h"
#include "features/admin/presentation/admin_webview_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> adminRoutePages()
{
    return {{routes::names::adminWebview, [](const RouteMatch&, QWidget* parent) -> QWidget* { return new AdminWebViewScreen(parent); }}};
}

}  // namespace vpos
