/*
 * Sends the order requests and turns their answers into models. The list loaders await a GET and
 * pass its data to plain read functions, which need no network, while the changes post a small
 * JSON body and return no value. Failures travel as exceptions through the tasks until userText
 * turns them into a line for the screen. The coroutines take their arguments by value, so these
 * stay valid in the coroutine frame while a request is pending.
 */
#include "features/orders/services/order_requests.h"

#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "features/checkout/presentation/checkout_controller.h"

namespace vpos::orders {

UnreadableOrderError::UnreadableOrderError(const QString& invoice, const QString& problem)
    : AppException(QStringLiteral("Die Rechnung ") + invoice + QStringLiteral(" konnte nicht gelesen werden."),
                   QStringLiteral("FormatException: Rechnung ") + invoice + QStringLiteral(": ") + problem)
{
}

QString pathOf(const QString& prefix, const QString& id)
{
    // Only the id is encoded; the prefix is used as written and must bring its own closing slash.
    return prefix + encodeQueryComponent(id);
}

namespace {

// How the cashier finds an invoice that could not be read: its prefix and
// number where they are texts, else its place in the list.
QString invoiceName(const json::Value& element, std::size_t index)
{
    const std::optional<json::Value> number = element.find("invoiceNumber");
    if (number && number->isString() && !number->toString().isEmpty()) {
        const std::optional<json::Value> prefix = element.find("invoicePrefix");
        // Prefix "RE-" and number "1001" give "RE-1001"; a prefix that is missing or no text
        // leaves "1001".
        return (prefix && prefix->isString() ? prefix->toString() : QString()) + number->toString();
    }
    // The index counts from 0, so the first invoice of the list reads "Nr. 1 der Liste".
    return QStringLiteral("Nr. %1 der Liste").arg(index + 1);
}

}  // namespace

std::vector<Order> readOrders(const json::Value& answer)
{
    const json::RecordReader r(answer, "OrdersResponse");
    const json::Value list = r.requiredArray("orders");
    std::vector<Order> orders;
    orders.reserve(list.size());
    std::size_t index = 0;
    for (const json::Value& element : list.items()) {
        try {
            orders.push_back(Order::fromJson(element));
        } catch (const json::FormatError& error) {
            // Here index still points at the failing element, because it is raised only after a
            // successful read. The invoices read so far are dropped with the exception.
            throw UnreadableOrderError(invoiceName(element, index), error.message());
        }
        ++index;
    }
    return orders;
}

QCoro::Task<std::vector<Order>> loadOrders(std::shared_ptr<ApiClient> api, QString branchId)
{
    const ApiResponse response = co_await api->get(pathOf(QStringLiteral("/api/pos/orders/"), branchId));
    co_return readOrders(response.data);
}

std::vector<OrderPaymentMethod> readPaymentMethods(const json::Value& answer)
{
    const json::RecordReader r(answer, "PaymentsResponse");
    return r.requiredRecords<OrderPaymentMethod>("payments");
}

QCoro::Task<std::vector<OrderPaymentMethod>> loadPaymentMethods(std::shared_ptr<ApiClient> api)
{
    const ApiResponse response = co_await api->get(QStringLiteral("/api/pos/payments"));
    co_return readPaymentMethods(response.data);
}

QCoro::Task<> changePaymentMethod(std::shared_ptr<ApiClient> api, QString orderId, QString paymentMethod)
{
    json::Object body = json::object();
    body["orderId"] = orderId;
    body["paymentMethod"] = paymentMethod;
    // Awaited although the answer is dropped: a failure of the post is thrown here and so reaches
    // whoever awaits this task.
    co_await api->post(QStringLiteral("/api/pos/orders/change-payment"), std::move(body));
}

QCoro::Task<> cancelOrder(std::shared_ptr<ApiClient> api, QString orderId, QString reason)
{
    json::Object body = json::object();
    body["orderId"] = orderId;
    body["reason"] = reason;
    co_await api->post(QStringLiteral("/api/pos/orders/cancel"), std::move(body));
}

QCoro::Task<> restoreOrder(std::shared_ptr<ApiClient> api, QString orderId)
{
    json::Object body = json::object();
    body["orderId"] = orderId;
    co_await api->post(QStringLiteral("/api/pos/orders/restore"), std::move(body));
}

QCoro::Task<json::Value> loadOrderForPrint(std::shared_ptr<ApiClient> api, QString orderId)
{
    const ApiResponse response = co_await api->get(pathOf(QStringLiteral("/api/pos/order/"), orderId));
    // The reader is never read from; constructing it is the check that rejects an answer that is
    // no object.
    const json::RecordReader mustBeObject(response.data, "OrderReceipt");
    co_return response.data;
}

QString userText(const std::exception_ptr& error)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is found out. A null pointer must not
        // be rethrown, so it skips to the last line.
        if (error)
            std::rethrow_exception(error);
    } catch (const UnreadableOrderError& unreadable) {
        return unreadable.message();
    } catch (...) {
    }
    return checkoutErrorText(error);
}

}  // namespace vpos::orders
