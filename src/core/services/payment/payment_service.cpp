/*
 * Fetches the branch's payment methods and turns the answer into records. getPaymentMethods makes
 * the request and checks the status, then leaves the body to readPaymentMethods, which needs no
 * network and no instance.
 */
#include "core/services/payment/payment_service.h"

#include "core/error/exceptions.h"
#include "core/network/plain_http.h"
#include "core/utils/log.h"

namespace vpos {

namespace {
const char* const kLog = "PaymentService";
}

PaymentService::PaymentService(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

QCoro::Task<std::vector<PaymentMethod>> PaymentService::getPaymentMethods()
{
    log(kLog, QStringLiteral("Loading payment methods"));
    const PlainResponse response =
        co_await PlainHttp::get(backendUrl(m_baseUrl, QStringLiteral("/api/pos/payments")), ApiClient::authHeaders());
    // Checked before the body is parsed, so an error page is reported by its status and not as
    // malformed JSON.
    if (response.statusCode != 200)
        throw ServiceException(QStringLiteral("Failed to load payment methods: %1").arg(response.statusCode));
    std::vector<PaymentMethod> methods = readPaymentMethods(response.body);
    log(kLog, QStringLiteral("Loaded %1 payment methods").arg(methods.size()));
    co_return methods;
}

std::vector<PaymentMethod> PaymentService::readPaymentMethods(const QByteArray& body)
{
    const json::Value answer = json::parse(body);
    json::Value list;
    // A bare array is taken as it is; any other answer must be a record holding "payments".
    if (answer.isArray()) {
        list = answer;
    } else {
        const json::RecordReader r(answer, "PaymentMethods");
        const auto payments = r.optionalArray("payments");
        if (!payments)
            return {};
        list = *payments;
    }
    std::vector<PaymentMethod> methods;
    methods.reserve(list.size());
    // Counts from zero for the error path: a bad third entry is reported within "payments[2]",
    // also when the answer was a bare array. One bad entry discards the whole list.
    std::size_t index = 0;
    for (const json::Value& entry : list.items()) {
        try {
            methods.push_back(PaymentMethod::fromJson(entry));
        } catch (const json::FormatError& error) {
            throw error.within(QStringLiteral("payments[%1]").arg(index));
        }
        ++index;
    }
    return methods;
}

}  // namespace vpos
