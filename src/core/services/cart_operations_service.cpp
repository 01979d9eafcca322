/*
 * Moves a whole cart or some of its lines from one seat to another through a single back-end
 * address. A request is turned into a JSON body whose "operation" field tells the two actions
 * apart, then posted, and the outcome is logged. Both bodies start with the same head and end with
 * an optional key made from the cart's id and version. A transfer returns nothing; a split returns
 * the version found in the answer. Standard exceptions are logged and thrown on.
 */
#include "core/services/cart_operations_service.h"

#include "core/error/exceptions.h"
#include "core/json/json_writer.h"
#include "core/network/api_client.h"
#include "core/utils/log.h"

#include <typeinfo>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace vpos {

namespace {

// Shared by both operations, so the "operation" field is what separates them.
const QString kPath = QStringLiteral("/api/pos/cart-operations");

void note(const QString& message)
{
    log("CartOperationsService", message);
}

// There is no stack trace of a C++ exception at hand; the log names the
// type of the failure instead.
QString failureType(const std::exception& error)
{
    // Taken through a reference to a polymorphic class, typeid gives the type actually thrown, not
    // std::exception.
    const char* mangled = typeid(error).name();
#if __has_include(<cxxabi.h>)
    int status = 0;
    // With no buffer passed in, the function allocates the result with malloc. The text is
    // therefore copied into a QString and released with free, not delete.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        const QString name = QString::fromUtf8(demangled);
        std::free(demangled);
        return name;
    }
#endif
    // The raw type name serves where the demangling header is absent or the call fails.
    return QString::fromUtf8(mangled);
}

void logFailure(const QString& what, const std::exception& error)
{
    note(what + errorText(error));
    note(QStringLiteral("Stack trace: ") + failureType(error));
}

// The head shared by both operations, keys in wire order.
json::Object operationBody(const char* operation, const std::optional<QString>& sourceCartId,
                           const QString& sourceSeatId, const QString& targetSeatId,
                           const std::optional<QString>& staffId, const QString& branchId)
{
    json::Object body = json::object();
    body["operation"] = operation;
    json::putOrNull(body, "sourceCartId", sourceCartId);
    body["sourceSeatId"] = sourceSeatId;
    body["targetSeatId"] = targetSeatId;
    json::putOrNull(body, "staffId", staffId);
    body["branchId"] = branchId;
    return body;
}

// A line to move: what the back end needs to find and re-create it. Modifiers,
// sub-options and the line's other fields stay behind.
json::Object splitLine(const CartItem& item)
{
    // Builds one element of "splitItems". The quantity is the one in the given item, so a caller
    // moving part of a line must set it beforehand.
    json::Object line = json::object();
    line["productId"] = item.productId;
    line["productName"] = item.productName;
    line["quantity"] = item.quantity;
    line["price"] = item.price;
    line["tax"] = item.tax;
    // The key is sent even when nothing is recorded as printed; the value is then 0.
    line["printedQuantity"] = item.printedQuantity.value_or(0);
    // Empty notes and an empty list of sides are treated like absent ones: their keys are left
    // out.
    if (item.notes && !item.notes->isEmpty())
        line["notes"] = *item.notes;
    if (item.sides && !item.sides->empty()) {
        json::Object sides = json::array();
        for (const CartItemSide& side : *item.sides) {
            json::Object s = json::object();
            s["id"] = side.id;
            s["name"] = side.name;
            s["price"] = side.price;
            sides.push_back(std::move(s));
        }
        line["sides"] = std::move(sides);
    }
    return line;
}

// The source cart's version after a split: "data"."updatedAt" of an answer
// object, none when the answer has no such object.
std::optional<QString> reportedVersion(const json::Value& answer)
{
    // {"data": {"updatedAt": "v2"}} gives "v2". A list as the answer, or a "data" that is null,
    // gives none and no error.
    if (!answer.isObject())
        return std::nullopt;
    const std::optional<json::Value> data = answer.find("data");
    if (!data || !data->isObject())
        return std::nullopt;
    return json::RecordReader(*data, "SplitResult").optionalString("updatedAt");
}

}  // namespace

CartOperationsService::CartOperationsService(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

std::optional<QString> CartOperationsService::idempotencyKey(const std::optional<QString>& cartId,
                                                             const std::optional<QString>& updatedAt)
{
    // Both parts are needed, because the key stands for one state of one cart. Cart "c1" at
    // version "t5" gives "c1_t5": repeating the request from that version gives the same key, and
    // a newer version gives another.
    if (!cartId || !updatedAt)
        return std::nullopt;
    return *cartId + QLatin1Char('_') + *updatedAt;
}

json::Object CartOperationsService::transferBody(const TransferTableRequest& r)
{
    json::Object body =
        operationBody("transfer", r.sourceCartId, r.sourceSeatId, r.targetSeatId, r.staffId, r.branchId);
    json::putIfSet(body, "idempotencyKey", idempotencyKey(r.sourceCartId, r.sourceCartUpdatedAt));
    return body;
}

json::Object CartOperationsService::splitBody(const SplitToSeatRequest& r)
{
    json::Object body = operationBody("split", r.sourceCartId, r.sourceSeatId, r.targetSeatId, r.staffId, r.branchId);
    // Lines keep the order of the request. With no items an empty list is sent, as nothing here
    // refuses it.
    json::Object lines = json::array();
    for (const CartItem& item : r.splitItems)
        lines.push_back(splitLine(item));
    body["splitItems"] = std::move(lines);
    json::putIfSet(body, "idempotencyKey", idempotencyKey(r.sourceCartId, r.sourceCartUpdatedAt));
    return body;
}

QCoro::Task<> CartOperationsService::transferTable(TransferTableRequest request)
{
    note(QStringLiteral("Transferring table from ") + request.sourceSeatId + QStringLiteral(" to ") +
         request.targetSeatId);
    auto client = m_client;  // the service may be a temporary of the caller
    try {
        // The body is built inside the try block, so a failure while building it is logged as
        // well.
        const ApiResponse response = co_await client->post(kPath, transferBody(request));
        note(QStringLiteral("Transfer successful: ") + logExcerpt(response.bytes));
    } catch (const std::exception& error) {
        logFailure(QStringLiteral("Error transferring table: "), error);
        // A bare throw passes on the original object. Throwing the caught reference by name would
        // copy it as a plain std::exception and lose its type.
        throw;
    }
}

QCoro::Task<std::optional<QString>> CartOperationsService::splitToSeat(SplitToSeatRequest request)
{
    note(QStringLiteral("Splitting ") + QString::number(request.splitItems.size()) + QStringLiteral(" items from ") +
         request.sourceSeatId + QStringLiteral(" to ") + request.targetSeatId);
    // Kept for the length of the request, as in transferTable.
    auto client = m_client;
    try {
        const ApiResponse response = co_await client->post(kPath, splitBody(request));
        note(QStringLiteral("Split successful: ") + logExcerpt(response.bytes));
        // The version is read inside the try block too, so an exception from reading it is logged
        // and reaches the caller like a failed request.
        co_return reportedVersion(response.data);
    } catch (const std::exception& error) {
        logFailure(QStringLiteral("Error splitting to seat: "), error);
        throw;
    }
}

}  // namespace vpos
