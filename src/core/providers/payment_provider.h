#pragma once
// Provider of the checkout's payment-method service.
#include "core/state/provider.h"

#include <memory>

namespace vpos {

class PaymentService;
class SumUpBridge;
class SumUpService;

// The PaymentService for the configured server; made anew, with the address
// then in force, whenever the configured server address changes.
extern const state::Provider<std::shared_ptr<PaymentService>> paymentServiceProvider;

// The SumUp payment software of this device (on the desktop: none). Tests
// override it with a bridge that answers.
extern const state::Provider<std::shared_ptr<SumUpBridge>> sumUpBridgeProvider;

// The till's SumUpService over the application's API client, not yet
// initialised; its cached settings live as long as the provider keeps it.
extern const state::Provider<std::shared_ptr<SumUpService>> sumupServiceProvider;

}  // namespace vpos
