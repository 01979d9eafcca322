#pragma once
// The branch's payment methods from the back end. Every call reads the list
// afresh; the service keeps nothing but the server address it was made with.
#include "core/services/payment/payment_method.h"

#include <QString>

#include <QCoroTask>

#include <vector>

namespace vpos {

class PaymentService {
public:
    explicit PaymentService(QString baseUrl);

    const QString& baseUrl() const { return m_baseUrl; }

    // GET "/api/pos/payments" with the back-end token. The answer is a list
    // of methods, or an object whose "payments" is the list (absent or null:
    // none). Keeps the server's order, disabled methods included. Throws on a
    // failed request, a status other than 200 ("Failed to load payment
    // methods: <status>"), an answer of another shape and any invalid entry.
    QCoro::Task<std::vector<PaymentMethod>> getPaymentMethods();

    // The list from an answer's body; throws json::FormatError as above.
    static std::vector<PaymentMethod> readPaymentMethods(const QByteArray& body);

private:
    QString m_baseUrl;
};

}  // namespace vpos
