/*
 * Collects the route pages of the features and hands their screen factories to AppRouter, keyed by
 * route name. installRouteTable() must run before a router has to build a page from these
 * factories.
 */
#include "shared/routing/route_table.h"

#include "shared/routing/app_router.h"

namespace vpos {

std::vector<RoutePage> allRoutePages()
{
    std::vector<RoutePage> pages;
    for (auto&& feature : {onboardingRoutePages(), authRoutePages(), adminRoutePages(), mapRoutePages(), orderRoutePages(),
                           checkoutRoutePages(), ordersRoutePages(), closingRoutePages(), expensesRoutePages(),
                           invoicesRoutePages(), monitorRoutePages(), settingsRoutePages()})
        pages.insert(pages.end(), feature.begin(), feature.end());
    return pages;
}

void installRouteTable()
{
    QHash<QString, AppRouter::ScreenFactory> factories;
    // The temporary vector lives through the loop, so its factories can be moved out. Of two pages
    // with one name, the later replaces the earlier.
    for (RoutePage& page : allRoutePages())
        factories.insert(QString::fromLatin1(page.name), std::move(page.factory));
    AppRouter::setScreenFactories(std::move(factories));
}

}  // namespace vpos
