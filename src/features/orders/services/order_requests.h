#pragma once
// The orders screen's requests to the back end: the branch's invoices, the
// payment methods for a change of payment, the three changes of an invoice
// (change of payment, cancel, restore) and one invoice as it is printed.
// Each goes through the application's ApiClient; any answer the client does
// not reject counts as success for the changes, whose answers are not read.
#include "core/error/app_exception.h"
#include "core/json/json.h"
#include "core/models/order.h"
#include "core/network/api_client.h"
#include "features/orders/models/order_payment_method.h"

#include <QString>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <vector>

namespace vpos::orders {

// One invoice of the list could not be read. message(): the German line that
// names it ("Die Rechnung RE-1001 konnte nicht gelesen werden."); the log's
// text adds what was wrong with it.
class UnreadableOrderError : public AppException {
public:
    UnreadableOrderError(const QString& invoice, const QString& problem);
};

// The ids as the paths carry them: unchanged, but a character that would
// change the request ("?", "#", "%", blanks, ...) is percent-encoded.
QString pathOf(const QString& prefix, const QString& id);

// The invoices of an answer {"orders": [...]}, in its order. A missing or
// mistyped "orders" throws json::FormatError; one invoice that fails to read
// fails them all with UnreadableOrderError.
std::vector<Order> readOrders(const json::Value& answer);
// GET "/api/pos/orders/<branchId>".
QCoro::Task<std::vector<Order>> loadOrders(std::shared_ptr<ApiClient> api, QString branchId);

// The methods of an answer {"payments": [...]}; one that fails, fails all.
std::vector<OrderPaymentMethod> readPaymentMethods(const json::Value& answer);
// GET "/api/pos/payments".
QCoro::Task<std::vector<OrderPaymentMethod>> loadPaymentMethods(std::shared_ptr<ApiClient> api);

// POST "/api/pos/orders/change-payment" {"orderId", "paymentMethod"} (the method's name).
QCoro::Task<> changePaymentMethod(std::shared_ptr<ApiClient> api, QString orderId, QString paymentMethod);
// POST "/api/pos/orders/cancel" {"orderId", "reason"}.
QCoro::Task<> cancelOrder(std::shared_ptr<ApiClient> api, QString orderId, QString reason);
// POST "/api/pos/orders/restore" {"orderId"}.
QCoro::Task<> restoreOrder(std::shared_ptr<ApiClient> api, QString orderId);
// GET "/api/pos/order/<orderId>": the invoice as it is printed (a JSON
// object; anything else throws json::FormatError).
QCoro::Task<json::Value> loadOrderForPrint(std::shared_ptr<ApiClient> api, QString orderId);

// The German text of a failure of these requests for the screen: the
// invoice a list could not read, the back end's own message, else the error
// mapping's.
QString userText(const std::exception_ptr& error);

}  // namespace vpos::orders
