#pragma once
// The checkout of a seat: one POST to the back end, which books the payment
// and answers with the invoice. The request may take at most 30 s; it is
// never repeated by this service, since the back end may have booked a
// request whose answer did not arrive.
#include "core/error/exceptions.h"
#include "core/json/json.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <vector>

namespace vpos {

// A checkout went out and no complete answer came back (no answer in time,
// or the connection broke off): the back end may have booked it. It takes a
// time-out's way; its message says in German what to check before a retry.
class OutcomeUnknownException : public TimeoutException {
public:
    using TimeoutException::TimeoutException;
};

// One part of a split payment: its method and its amount in euros.
struct CheckoutPaymentSplit {
    QString paymentId;
    double amount = 0;
};

// One line of a split checkout, identified as checkout builds it.
struct CheckoutSplitItem {
    QString identifier;
    int count = 0;
};

struct CheckoutRequest {
    std::optional<QString> cartId;
    std::optional<QString> checkoutStaffId;  // left out when none or empty
    QString payment;                          // the payment method's id
    QString seat;                             // the seat's bare key
    std::optional<QString> customerId;
    std::optional<std::vector<CheckoutPaymentSplit>> paymentSplits;  // left out when none or empty
    std::optional<std::vector<CheckoutSplitItem>> splitItems;        // left out when none or empty
    std::optional<double> tipAmount;                                 // euros, as the terminal reported it
    std::optional<QString> transactionCode;
};

class OrderService {
public:
    static constexpr std::chrono::milliseconds kCheckoutTimeout{30000};

    explicit OrderService(QString baseUrl);

    const QString& baseUrl() const { return m_baseUrl; }

    // POST /api/cart/checkout → the invoice (a JSON object). A time-out, or
    // a connection that broke off after the request went out, raises
    // OutcomeUnknownException (a TimeoutException): the back end may have
    // booked it. A connection that could not be made raises SocketException.
    QCoro::Task<json::Value> checkout(CheckoutRequest request);

    // The body as it goes on the wire.
    static json::Object checkoutBody(const CheckoutRequest& request);

private:
    QString m_baseUrl;
};

}  // namespace vpos
