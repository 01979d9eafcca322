#include "core/routing/routes.h"
#include "features/admin/presentation/admin_webview_screen.h"
#include "shared/routing/route_pages.h"

namespace vpos {

std::vector<RoutePage> adminRoutePages()
{
    return {{routes::names::adminWebview, [](const RouteMatch&) -> QWidget* { return new AdminWebViewScreen; }}};
}

}  // namespace vpos
