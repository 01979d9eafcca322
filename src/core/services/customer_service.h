#pragma once
// The tenant's customers: loaded as one list, searched on the till, created
// from the till.
#include "core/models/customer.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vpos {

// What the till sends for a new customer; unset fields are left out.
struct NewCustomer {
    QString type = QStringLiteral("private");  // "private" or "business"
    std::optional<QString> companyName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> street;
    std::optional<QString> zip;
    std::optional<QString> city;
    std::optional<QString> email;
    std::optional<QString> phone;
};

// What a new-customer form holds, as typed.
struct NewCustomerForm {
    QString type = QStringLiteral("private");  // "private" or "business"
    QString companyName;
    QString firstName;
    QString lastName;
    QString email;
    QString phone;
    QString street;
    QString zip;
    QString city;
};

// The customer a form creates: every field trimmed and set only when it has
// text. The company name goes only with a company: a form keeps the company
// field's text while it is hidden, and that stale text must never be stored
// on a private customer.
NewCustomer newCustomerFrom(const NewCustomerForm& form);

class CustomerService {
public:
    explicit CustomerService(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

    const QString& baseUrl() const { return m_baseUrl; }

    // GET <server>/api/pos/customers. Status 200 with "success": true and a
    // "customers" list gives the list; status 200 otherwise fails with
    // "Invalid response format", any other status with "Failed to load
    // customers: <status>" (ServiceException).
    QCoro::Task<std::vector<Customer>> fetchCustomers() const;

    // POST <server>/api/pos/customers; gives the new customer's id. Any status
    // but 200 fails with "Failed to create customer: <status>".
    QCoro::Task<QString> createCustomer(NewCustomer customer) const;

    // The customers whose display name, company name or e-mail contains the
    // query (ignoring case), in order; the whole list for an empty query.
    static std::vector<Customer> searchCustomers(const std::vector<Customer>& customers, const QString& query);

private:
    QString m_baseUrl;
};

}  // namespace vpos
