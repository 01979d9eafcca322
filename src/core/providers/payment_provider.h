#pragma once
// Provider of the checkout's payment-method service.
#include "core/state/provider.h"

#include <memory>

namespace vpos {

class PaymentService;

// The PaymentService for the configured server; made anew, with the address
// then in force, whenever the configured server address changes.
extern const state::Provider<std::shared_ptr<PaymentService>> paymentServiceProvider;

}  // namespace vpos
