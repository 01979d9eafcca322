/*
 * Holds the customer list and its filtered view as one state, which is copied, changed and set
 * again as a whole. A load replaces both lists and so drops an earlier filter; a search rebuilds
 * only the filtered one, from the full list. A change of server makes a new service and with it a
 * new notifier.
 */
#include "core/providers/customer_provider.h"

#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/providers/server_config_provider.h"

namespace vpos {

CustomerNotifier::CustomerNotifier(std::shared_ptr<CustomerService> service)
    : StateNotifier(CustomerState{}), m_service(std::move(service))
{
}

QCoro::Task<> CustomerNotifier::loadCustomers()
{
    // Keeps the notifier alive while the coroutine is suspended, so that mounted() can still be
    // asked after the await.
    auto self = sharedAs<CustomerNotifier>();
    CustomerState next = state();
    next.isLoading = true;
    next.error.reset();
    next.failure = nullptr;
    setState(next);

    std::optional<std::vector<Customer>> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await m_service->fetchCustomers();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self->mounted())
        co_return;
    // Read again, since a search may have changed the state during the request; after a failure
    // its result stays.
    next = state();
    if (loaded) {
        next.customers = *loaded;
        // The move must come second, as it empties the source of the copy above.
        next.filteredCustomers = std::move(*loaded);
    } else {
        next.error = errorText(failure);
        next.failure = failure;
    }
    next.isLoading = false;
    setState(std::move(next));
}

void CustomerNotifier::searchCustomers(const QString& query)
{
    CustomerState next = state();
    next.filteredCustomers =
        query.isEmpty() ? next.customers : CustomerService::searchCustomers(next.customers, query);
    setState(std::move(next));
}

std::optional<Customer> CustomerNotifier::getCustomerById(const QString& id) const
{
    for (const Customer& customer : state().customers) {
        if (customer.id == id)
            return customer;
    }
    return std::nullopt;
}

const state::Provider<std::shared_ptr<CustomerService>> customerServiceProvider(
    [](state::Ref& ref) {
        ref.watch(serverUrlProvider);
        return std::make_shared<CustomerService>(ApiConfig::baseUrl());
    },
    "customerServiceProvider");

const state::StateNotifierProvider<CustomerNotifier> customerProvider(
    [](state::Ref& ref) { return std::make_shared<CustomerNotifier>(ref.watch(customerServiceProvider)); },
    "customerProvider");

}  // namespace vpos
