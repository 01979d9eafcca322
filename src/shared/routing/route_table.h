#pragma once
#include "shared/routing/route_pages.h"

namespace vpos {

// Every feature's pages, in the order of the features.
std::vector<RoutePage> allRoutePages();
// Registers the screen of every route with the router.
void installRouteTable();

}  // namespace vpos
