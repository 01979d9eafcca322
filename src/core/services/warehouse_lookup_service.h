#pragma once
// Warehouse (ERP) articles for order entry: search by text, lookup by barcode
// and the whole warehouse catalogue of the direct sale. These lookups are a
// convenience: any failure gives an empty result, never an error.
#include "core/models/warehouse_lookup_item.h"
#include "core/network/api_client.h"
#include "core/state/provider.h"

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vpos {

class WarehouseLookupService {
public:
    explicit WarehouseLookupService(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

    // GET /api/pos/warehouse-lookup?q=<query>[&branchId=<branchId>]: the
    // answer's "items" that are objects; empty on any failure.
    QCoro::Task<std::vector<WarehouseLookupItem>> search(QString query, QString branchId) const;
    // GET /api/pos/warehouse-lookup?barcode=<code>[&branchId=<branchId>]: the
    // answer's "item" when it is an object; none on any failure.
    QCoro::Task<std::optional<WarehouseLookupItem>> findByBarcode(QString barcode, QString branchId) const;
    // GET /api/pos/warehouse-catalog[?branchId=<branchId>]; an empty
    // catalogue on any failure.
    QCoro::Task<WarehouseCatalog> loadCatalog(QString branchId) const;

private:
    std::shared_ptr<ApiClient> m_client;
};

// One WarehouseLookupService over the shared client (read once).
extern const state::Provider<std::shared_ptr<WarehouseLookupService>> warehouseLookupServiceProvider;
// The warehouse catalogue of a branch while a screen watches it.
extern const state::FutureProviderFamily<WarehouseCatalog, QString> warehouseCatalogProvider;

}  // namespace vpos
