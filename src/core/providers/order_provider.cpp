/*
 * Makes the OrderService from the base address; the watched server address is not passed on but
 * triggers the rebuild.
 */
#include "core/providers/order_provider.h"

#include "core/config/api_config.h"
#include "core/providers/server_config_provider.h"
#include "core/services/order_service.h"

namespace vpos {

const state::Provider<std::shared_ptr<OrderService>> orderServiceProvider(
    [](state::Ref& ref) {
        ref.watch(serverUrlProvider);
        return std::make_shared<OrderService>(ApiConfig::baseUrl());
    },
    "orderServiceProvider");

}  // namespace vpos
