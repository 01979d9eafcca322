#pragma once

namespace vpos {

// Registers the screen of every route with the router.
void installRouteTable();

}  // namespace vpos
