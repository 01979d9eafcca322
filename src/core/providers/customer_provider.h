#pragma once
#include "core/models/customer.h"
#include "core/services/customer_service.h"
#include "core/state/provider.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace vpos {

struct CustomerState {
    std::vector<Customer> customers;          // everything loaded
    std::vector<Customer> filteredCustomers;  // the result of the last search
    bool isLoading = false;
    std::optional<QString> error;             // text of the last failed load
    std::exception_ptr failure;               // the last failed load, for the German line on screen
};

// The customer list shared by checkout and the table map. Nothing loads it by
// itself: readers call loadCustomers().
class CustomerNotifier : public state::StateNotifier<CustomerState> {
public:
    explicit CustomerNotifier(std::shared_ptr<CustomerService> service);

    // Loads the list; a failure lands in `error` and keeps both lists. Never throws.
    QCoro::Task<> loadCustomers();
    // Filters the loaded list; the whole list for an empty query.
    void searchCustomers(const QString& query);
    std::optional<Customer> getCustomerById(const QString& id) const;

private:
    std::shared_ptr<CustomerService> m_service;
};

// The customer service of the configured server, made anew when the server changes.
extern const state::Provider<std::shared_ptr<CustomerService>> customerServiceProvider;
// The shared customer list; starts empty again after a change of server.
extern const state::StateNotifierProvider<CustomerNotifier> customerProvider;

}  // namespace vpos
