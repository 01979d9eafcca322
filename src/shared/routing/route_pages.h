#pragma once
// The screens behind the routes. Each feature contributes the pages of its
// own routes in its folder (features/<feature>/<feature>_routes.cpp): the
// route's name (routes::names) and the factory that builds the screen from
// the matched path. The route table (app/route_table.cpp) collects them.
//
//     std::vector<RoutePage> orderRoutePages()
//     {
//         return {{routes::names::order, [](const RouteMatch& m, QWidget* parent) -> QWidget* {
//             return new OrderScreen(m.param(QStringLiteral("branchId")), m.param(QStringLiteral("seatId")), parent);
//         }}};
//     }
#include "core/routing/route_match.h"

#include <functional>
#include <vector>

class QWidget;

namespace vpos {

struct RoutePage {
    const char* name;
    std::function<QWidget*(const RouteMatch&, QWidget* parent)> factory;
};

std::vector<RoutePage> onboardingRoutePages();
std::vector<RoutePage> authRoutePages();
std::vector<RoutePage> adminRoutePages();
std::vector<RoutePage> mapRoutePages();
std::vector<RoutePage> orderRoutePages();
std::vector<RoutePage> checkoutRoutePages();
std::vector<RoutePage> ordersRoutePages();
std::vector<RoutePage> closingRoutePages();
std::vector<RoutePage> expensesRoutePages();
std::vector<RoutePage> invoicesRoutePages();
std::vector<RoutePage> monitorRoutePages();
std::vector<RoutePage> settingsRoutePages();

}  // namespace vpos
