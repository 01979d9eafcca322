/*
 * Turns a typed form into a customer record, sends it to the back end, and loads and filters the
 * customer list. A new customer passes from newCustomerFrom, which cleans the fields, to
 * createCustomer, which writes them as they are. Searching works on a list the caller already
 * holds and makes no request, so a customer created in between shows up only after another
 * fetchCustomers.
 */
#include "core/services/customer_service.h"

#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"

namespace vpos {

namespace {

std::optional<QString> textOrNone(const QString& text)
{
    // Text of blanks alone counts as not entered: "  " gives none, " 12 " gives "12".
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

}  // namespace

NewCustomer newCustomerFrom(const NewCustomerForm& form)
{
    // The match is exact, and whatever is not "business" becomes "private". A type of "Business"
    // would thus be stored as private and lose its company name.
    const bool business = form.type == QLatin1String("business");
    NewCustomer customer;
    customer.type = business ? QStringLiteral("business") : QStringLiteral("private");
    if (business)
        customer.companyName = textOrNone(form.companyName);
    customer.firstName = textOrNone(form.firstName);
    customer.lastName = textOrNone(form.lastName);
    customer.street = textOrNone(form.street);
    customer.zip = textOrNone(form.zip);
    customer.city = textOrNone(form.city);
    customer.email = textOrNone(form.email);
    customer.phone = textOrNone(form.phone);
    return customer;
}

QCoro::Task<std::vector<Customer>> CustomerService::fetchCustomers() const
{
    const PlainResponse response =
        co_await PlainHttp::get(backendUrl(m_baseUrl, QStringLiteral("/api/pos/customers")), ApiClient::authHeaders());
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to load customers: ") + QString::number(response.statusCode));

    const json::Value body = response.json();
    // The object test comes first so that members are looked up only in an object. The flag must
    // be a real boolean: the text "true" or the number 1 is refused like false.
    const bool success = body.isObject() && body["success"].isBool() && body["success"].toBool();
    if (!success || body["customers"].isNull())
        throw ServiceException(QStringLiteral("Invalid response format"));
    const json::RecordReader r(body, "Customers");
    co_return r.requiredRecords<Customer>("customers");
}

QCoro::Task<QString> CustomerService::createCustomer(NewCustomer customer) const
{
    // The fields are not trimmed or checked against the type again. A NewCustomer filled in by
    // hand, without newCustomerFrom, is sent with whatever it holds, including a company name on a
    // private customer.
    json::Object body = json::object();
    body["type"] = customer.type;
    json::putIfSet(body, "companyName", customer.companyName);
    json::putIfSet(body, "firstName", customer.firstName);
    json::putIfSet(body, "lastName", customer.lastName);
    json::putIfSet(body, "street", customer.street);
    json::putIfSet(body, "zip", customer.zip);
    json::putIfSet(body, "city", customer.city);
    json::putIfSet(body, "email", customer.email);
    json::putIfSet(body, "phone", customer.phone);
    body["isActive"] = true;

    const PlainResponse response = co_await PlainHttp::post(
        backendUrl(m_baseUrl, QStringLiteral("/api/pos/customers")), ApiClient::authHeaders(), json::dump(body));
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to create customer: ") + QString::number(response.statusCode));
    const json::Value answer = response.json();
    const json::RecordReader r(answer, "CreateCustomerResponse");
    co_return r.requiredString("customerId");
}

std::vector<Customer> CustomerService::searchCustomers(const std::vector<Customer>& customers, const QString& query)
{
    if (query.isEmpty())
        return customers;
    // Lowered once for the whole list, but not trimmed: "KERY" finds the company "Bakery", while
    // "bakery " with a blank at the end does not. Past the early return the needle has text, so an
    // unset company name or e-mail, read as empty, cannot match.
    const QString needle = query.toLower();
    std::vector<Customer> found;
    for (const Customer& customer : customers) {
        if (customer.displayName().toLower().contains(needle) ||
            customer.companyName.value_or(QString()).toLower().contains(needle) ||
            customer.email.value_or(QString()).toLower().contains(needle))
            found.push_back(customer);
    }
    return found;
}

}  // namespace vpos
