/*
 * Sets up the payment services: PaymentService is given the server address when it is made, while
 * SumUpService works through the API client and a bridge.
 */
#include "core/providers/payment_provider.h"

#include "core/config/api_config.h"
#include "core/providers/server_config_provider.h"
#include "core/network/api_client.h"
#include "core/services/payment/payment_service.h"
#include "core/services/payment/sumup_service.h"

namespace vpos {

const state::Provider<std::shared_ptr<PaymentService>> paymentServiceProvider(
    [](state::Ref& ref) {
        ref.watch(serverUrlProvider);
        return std::make_shared<PaymentService>(ApiConfig::baseUrl());
    },
    "paymentServiceProvider");

const state::Provider<std::shared_ptr<SumUpBridge>> sumUpBridgeProvider(
    [](state::Ref&) -> std::shared_ptr<SumUpBridge> { return std::make_shared<DesktopSumUpBridge>(); },
    "sumUpBridgeProvider");

const state::Provider<std::shared_ptr<SumUpService>> sumupServiceProvider(
    [](state::Ref& ref) {
        // The client is watched and the bridge only read: a new client makes a new service, a
        // change of the bridge alone does not.
        return std::make_shared<SumUpService>(ref.watch(apiClientProvider), ref.read(sumUpBridgeProvider));
    },
    "sumupServiceProvider");

}  // namespace vpos
