#pragma once
// Provider of the checkout request's service.
#include "core/state/provider.h"

#include <memory>

namespace vpos {

class OrderService;

// The OrderService for the configured server; made anew, with the address
// then in force, whenever the configured server address changes.
extern const state::Provider<std::shared_ptr<OrderService>> orderServiceProvider;

}  // namespace vpos
