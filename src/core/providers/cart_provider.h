#pragma once
// Providers of the cart services.
#include "core/state/provider.h"

#include <memory>

namespace vpos {

class CartService;
class SeatPresenceService;

// The CartService for the configured server; made anew, with the address then
// in force, whenever the configured server address changes.
extern const state::Provider<std::shared_ptr<CartService>> cartServiceProvider;

// The SeatPresenceService over the shared ApiClient, kept for the application's life.
extern const state::Provider<std::shared_ptr<SeatPresenceService>> seatPresenceServiceProvider;

}  // namespace vpos
