#pragma once
// The orders screen's shared state: the branch's invoices, the payment
// methods offered for a change of payment, and the receipt-link key.
#include "core/models/order.h"
#include "core/state/provider.h"
#include "features/orders/models/order_payment_method.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos {

// The invoices of a branch (keyed by the branch id as the route carries it),
// in the back end's order. Dropped when no screen watches it, so every visit
// of the screen loads afresh; invalidating it loads again (the last list
// stays meanwhile).
extern const state::FutureProviderFamily<std::vector<Order>, QString> ordersProvider;

// The payment methods of a change of payment, loaded on the first read and
// kept for the application's life. A failed load is not kept: the screen
// invalidates it after showing the failure, so the next change of payment
// loads again.
extern const state::FutureProvider<std::vector<OrderPaymentMethod>> orderPaymentMethodsProvider;

// The installation's receipt-link key, or none when it is not set up (tests
// put their own in).
extern const state::Provider<std::optional<QString>> receiptLinkKeyProvider;

}  // namespace vpos
