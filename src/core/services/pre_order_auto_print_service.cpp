#include "core/services/pre_order_auto_print_service.h"

#include "core/json/json_writer.h"

namespace vpos {

namespace {
const QString kBranchPrefix = QStringLiteral("/branch/");
const QString kPreOrderPrefix = QStringLiteral("/pre-order/");
}  // namespace

QString PreOrderAutoPrintService::dueQueryPath(const QString& branchId)
{
    const QString id = branchId.startsWith(kBranchPrefix) ? branchId : kBranchPrefix + branchId;
    // Ids such as "/branch/42" go out as they are; only a character that
    // would change the request ('&', '#', ...) is escaped.
    return QStringLiteral("/api/pos/pre-orders/due?branchId=") + encodeQueryComponent(id);
}

QString PreOrderAutoPrintService::markPrintedPath(const QString& preOrderId)
{
    const QString id = preOrderId.startsWith(kPreOrderPrefix) ? preOrderId.mid(kPreOrderPrefix.size()) : preOrderId;
    return QStringLiteral("/api/pos/pre-orders/") + id + QStringLiteral("/mark-printed");
}

QCoro::Task<DueResponse> PreOrderAutoPrintService::fetchDue(QString branchId) const
{
    auto client = m_client;
    const ApiResponse response = co_await client->get(dueQueryPath(branchId));
    co_return DueResponse::fromJson(response.data);  // fails unless the body is an object
}

QCoro::Task<> PreOrderAutoPrintService::markPrinted(QString preOrderId, QString printerId, PreOrderPrintSlot slot) const
{
    auto client = m_client;
    json::Object body = json::object();
    body["slot"] = preOrderPrintSlotText(slot);
    body["printerId"] = printerId;
    co_await client->post(markPrintedPath(preOrderId), std::move(body));
}

}  // namespace vpos
