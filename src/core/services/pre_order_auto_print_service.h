#pragma once
// The till's side of the back end's pre-order printing: which pre-orders of a
// branch are due now, and the report that one print slot of a pre-order has
// printed (after which the back end stops listing it).
//
//   PreOrderAutoPrintService service(container.read(apiClientProvider));
//   const DueResponse due = co_await service.fetchDue(branchId);
//   ...
//   co_await service.markPrinted(preOrder.id, printerId, PreOrderPrintSlot::kitchen);
//
// Failures of the client (no connection, time-out, a status outside 2xx)
// reach the caller unchanged; a malformed answer raises json::FormatError.
#include "core/models/pre_order_due.h"
#include "core/network/api_client.h"

#include <QString>

#include <QCoroTask>

#include <memory>

namespace vpos {

class PreOrderAutoPrintService {
public:
    // The printer id reported when the till settings name no printer for a slot.
    static inline const QString kLocalPrinterId = QStringLiteral("local:auto-print");

    explicit PreOrderAutoPrintService(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

    // GET /api/pos/pre-orders/due?branchId=/branch/<key> ("/branch/" is put in
    // front when missing). The body must be a JSON object.
    QCoro::Task<DueResponse> fetchDue(QString branchId) const;

    // POST /api/pos/pre-orders/<id>/mark-printed with {"slot", "printerId"};
    // one leading "/pre-order/" of the id is dropped. The answer is not read.
    QCoro::Task<> markPrinted(QString preOrderId, QString printerId, PreOrderPrintSlot slot) const;

    // The request's path and body, as they go on the wire.
    static QString dueQueryPath(const QString& branchId);
    static QString markPrintedPath(const QString& preOrderId);

private:
    std::shared_ptr<ApiClient> m_client;
};

}  // namespace vpos
