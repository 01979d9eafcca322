#pragma once
// The kitchen monitor's request on a cart store, for the tests' fake back end
// and the demo back end:
//
//   POST /api/pos/monitor/complete {"cartId": …}   {"success": true, "updatedAt": …}
//
// "Erledigt": every line of the open cart counts as made by the kitchen
// (acceptedQuantity = quantity); the cart stays open for its bill. A new
// version only when a line changed. 400 without a cart id, 404 for an unknown
// cart, 409 for one that is closed already.
#include "cart_store.h"
#include "http_server.h"

namespace vpos::backend {

Response completeByKitchen(CartStore& carts, const Request& request);

// Installs the route; the store must outlive the server.
void installMonitorRoutes(HttpServer& server, CartStore& carts);

}  // namespace vpos::backend
