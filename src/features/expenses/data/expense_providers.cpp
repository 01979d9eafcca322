/*
 * Fetches the payment methods through one shared provider and books an expense with a single POST.
 * Neither catches anything, so errors reach whoever awaits them.
 */
#include "features/expenses/data/expense_providers.h"

#include "core/network/api_client.h"
#include "core/providers/server_config_provider.h"

namespace vpos {

const state::FutureProvider<std::vector<ExpensePaymentMethod>> expensePaymentMethodsProvider(
    [](state::Ref ref) -> QCoro::Task<std::vector<ExpensePaymentMethod>> {
        // The value is not used: watching the address makes the list depend on it, so a changed
        // back end loads it anew.
        ref.watch(backendAddressProvider);
        const std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        const ApiResponse response = co_await api->get(QStringLiteral("/api/pos/payments"));
        co_return readExpensePaymentMethods(response.data);
    },
    "expensePaymentMethodsProvider");

namespace expenses {

QCoro::Task<> addExpense(std::shared_ptr<ApiClient> api, json::Object body)
{
    co_await api->post(QStringLiteral("/api/expenses/add"), std::move(body));
}

}  // namespace expenses
}  // namespace vpos
