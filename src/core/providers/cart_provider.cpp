/*
 * Ties the two cart services to the server in different ways: CartService gets the address when it
 * is made, SeatPresenceService works over the API client.
 */
#include "core/providers/cart_provider.h"

#include "core/config/api_config.h"
#include "core/network/api_client.h"
#include "core/providers/server_config_provider.h"
#include "core/services/cart_service.h"
#include "core/services/seat_presence_service.h"

namespace vpos {

const state::Provider<std::shared_ptr<CartService>> cartServiceProvider(
    [](state::Ref& ref) {
        // The value is dropped: watching it makes a change of server rebuild the service.
        ref.watch(serverUrlProvider);
        return std::make_shared<CartService>(ApiConfig::baseUrl());
    },
    "cartServiceProvider");

const state::Provider<std::shared_ptr<SeatPresenceService>> seatPresenceServiceProvider(
    [](state::Ref& ref) { return std::make_shared<SeatPresenceService>(ref.watch(apiClientProvider)); },
    "seatPresenceServiceProvider");

}  // namespace vpos
