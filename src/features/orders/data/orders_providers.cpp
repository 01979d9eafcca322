/*
 * Defines the providers that fetch a branch's invoices and the payment methods through the API
 * client, and the one that supplies the receipt-link key.
 */
#include "features/orders/data/orders_providers.h"

#include "core/network/api_client.h"
#include "core/platform/receipt_link_key.h"
#include "core/providers/server_config_provider.h"
#include "features/orders/services/order_requests.h"

namespace vpos {

const state::FutureProviderFamily<std::vector<Order>, QString> ordersProvider =
    state::FutureProviderFamily<std::vector<Order>, QString>(
        [](state::Ref ref, QString branchId) -> QCoro::Task<std::vector<Order>> {
            // The result is unused: the watch only ties this load to the back end's address.
            ref.watch(backendAddressProvider);
            const std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
            // The local shared pointer lives in the coroutine's frame, so the client outlasts the
            // suspended request.
            co_return co_await orders::loadOrders(api, std::move(branchId));
        },
        "ordersProvider")
        .autoDispose();

const state::FutureProvider<std::vector<OrderPaymentMethod>> orderPaymentMethodsProvider(
    [](state::Ref ref) -> QCoro::Task<std::vector<OrderPaymentMethod>> {
        ref.watch(backendAddressProvider);
        const std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        co_return co_await orders::loadPaymentMethods(api);
    },
    "orderPaymentMethodsProvider");

const state::Provider<std::optional<QString>> receiptLinkKeyProvider(
    [](state::Ref&) { return platform::receiptLinkKey(); }, "receiptLinkKeyProvider");

}  // namespace vpos
