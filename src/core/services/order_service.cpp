/*
 * Turns a checkout request into one JSON POST and its answer into the invoice or an exception.
 * checkout gets the body from checkoutBody, logs an excerpt of it and waits for the answer. A
 * time-out and a broken connection become OutcomeUnknownException, so that a caller can tell a
 * payment that may be booked from one the server refused. Failures from the request onwards pass
 * an outer handler that logs them and lets them go on. The service holds only the base address, so
 * checkouts share no state here.
 */
#include "core/services/order_service.h"

#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/utils/log.h"

namespace vpos {

namespace {

const QString kTimeoutMessage = QStringLiteral(
    "Keine Antwort vom Server nach 30 s. Die Zahlung wurde möglicherweise trotzdem gebucht - "
    "bitte vor einem neuen Versuch die Bestellungen prüfen.");
const QString kBrokenMessage = QStringLiteral(
    "Die Verbindung zum Server brach ab, bevor seine Antwort ankam. Die Zahlung wurde möglicherweise trotzdem "
    "gebucht - bitte vor einem neuen Versuch die Bestellungen prüfen.");

void note(const QString& message)
{
    log("OrderService", message);
}

// An absent list and an empty one both count as no split, so the body and the log lines agree.
bool hasSplitItems(const CheckoutRequest& request)
{
    return request.splitItems && !request.splitItems->empty();
}

// Used for the log only. A text id comes without quotes and any other value as its JSON text, so
// the number 42 gives "42"; a missing id reads "null" just like a null one.
QString idText(const json::Value& invoice)
{
    const std::optional<json::Value> id = invoice.find("id");
    if (!id || id->isNull())
        return QStringLiteral("null");
    return id->isString() ? id->toString() : QString::fromUtf8(id->toJsonText());
}

// The answer as a JSON object; anything else fails to read.
json::Value invoiceFrom(const PlainResponse& response)
{
    // The reader below is built just for the check it makes on construction; nothing is read
    // through it.
    json::Value invoice = response.json();
    const json::RecordReader mustBeObject(invoice, "CheckoutResponse");
    return invoice;
}

}  // namespace

OrderService::OrderService(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

json::Object OrderService::checkoutBody(const CheckoutRequest& request)
{
    // seat and payment are written unconditionally, even when they are empty texts.
    json::Object body = json::object();
    body["seat"] = request.seat;
    body["payment"] = request.payment;
    json::putIfSet(body, "cartId", request.cartId);
    json::putIfSet(body, "customerId", request.customerId);
    if (hasSplitItems(request)) {
        json::Object items = json::array();
        for (const CheckoutSplitItem& item : *request.splitItems) {
            json::Object line = json::object();
            line["identifier"] = item.identifier;
            line["count"] = item.count;
            items.push_back(std::move(line));
        }
        body["splitItems"] = std::move(items);
    }
    json::putIfSet(body, "transactionCode", request.transactionCode);
    json::putIfSet(body, "tipAmount", request.tipAmount);
    if (request.paymentSplits && !request.paymentSplits->empty()) {
        json::Object splits = json::array();
        for (const CheckoutPaymentSplit& split : *request.paymentSplits) {
            json::Object part = json::object();
            part["paymentId"] = split.paymentId;
            part["amount"] = split.amount;
            splits.push_back(std::move(part));
        }
        body["paymentSplits"] = std::move(splits);
    }
    if (request.checkoutStaffId && !request.checkoutStaffId->isEmpty())
        body["checkoutStaffId"] = *request.checkoutStaffId;
    return body;
}

QCoro::Task<json::Value> OrderService::checkout(CheckoutRequest request)
{
    const QUrl url = backendUrl(m_baseUrl, QStringLiteral("/api/cart/checkout"));
    // Serialised once, so the logged excerpt comes from the very bytes that are sent. This happens
    // before the try block, so a failure here leaves without the "Checkout exception" line.
    const QByteArray body = json::dump(checkoutBody(request));

    note(QStringLiteral("Processing checkout for seat: ") + request.seat + QStringLiteral(" with payment: ") +
         request.payment);
    note(QStringLiteral("Request URL: ") + url.toString());
    note(QStringLiteral("Split checkout: ") + (hasSplitItems(request) ? QStringLiteral("true") : QStringLiteral("false")));
    if (hasSplitItems(request))
        note(QStringLiteral("Split items: ") + QString::number(request.splitItems->size()) + QStringLiteral(" items"));
    note(QStringLiteral("Request body: ") + logExcerpt(body));

    try {
        PlainResponse response;
        try {
            // Only the two exceptions caught below are translated; any other keeps its own type
            // and so does not read as a possible booking.
            response = co_await PlainHttp::post(url, ApiClient::authHeaders(), body, kCheckoutTimeout);
        } catch (const TimeoutException&) {
            // The request may have reached the back end and been booked there.
            throw OutcomeUnknownException(kTimeoutMessage);
        } catch (const ConnectionBrokenException&) {
            // Sent, then the connection broke off: as unknown as a time-out.
            throw OutcomeUnknownException(kBrokenMessage);
        }
        note(QStringLiteral("Response status: ") + QString::number(response.statusCode));
        note(QStringLiteral("Response body: ") + logExcerpt(response.body));
        if (response.statusCode == 200) {
            const json::Value invoice = invoiceFrom(response);
            note(QStringLiteral("Checkout successful: ") + idText(invoice));
            co_return invoice;
        }
        // Shared by the log and the exception: status 409 with the body "Seat closed" gives "409 -
        // Seat closed".
        const QString detail = QString::number(response.statusCode) + QStringLiteral(" - ") + response.text();
        note(QStringLiteral("Checkout failed: ") + detail);
        throw ServiceException(QStringLiteral("Failed to process checkout: ") + detail);
    } catch (const std::exception& error) {
        // Exceptions thrown by the two inner handlers arrive here as well. The bare throw passes
        // on the same object, so callers can still catch OutcomeUnknownException by its type.
        note(QStringLiteral("Checkout exception: ") + errorText(error));
        throw;
    }
}

}  // namespace vpos
