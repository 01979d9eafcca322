#include "core/providers/payment_provider.h"

#include "core/config/api_config.h"
#include "core/providers/server_config_provider.h"
#include "core/services/payment/payment_service.h"

namespace vpos {

const state::Provider<std::shared_ptr<PaymentService>> paymentServiceProvider(
    [](state::Ref& ref) {
        ref.watch(serverUrlProvider);
        return std::make_shared<PaymentService>(ApiConfig::baseUrl());
    },
    "paymentServiceProvider");

}  // namespace vpos
