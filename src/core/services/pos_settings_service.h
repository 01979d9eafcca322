#pragma once
// Loads a branch's till settings (output mode, kitchen and bar printers,
// monitor, warehouse switch). A till must keep working when they cannot be
// read, so loading never fails: it falls back to the monitor with no printers.
#include "core/models/pos_settings.h"
#include "core/network/api_client.h"

#include <QString>

#include <QCoroTask>

#include <memory>

namespace vpos {

class POSSettingsService {
public:
    POSSettingsService() : m_client(std::make_shared<ApiClient>()) {}

    // GET /api/pos/settings?branchId=/branch/<key> (the "/branch/" prefix is
    // added when missing). Any failure gives fallbackSettings(branchId).
    QCoro::Task<POSSettings> loadSettings(QString branchId) const;

    // The same request for callers that must not mistake a failure for the
    // monitor (handing orders to the kitchen): it fails with the client's
    // error, or with "Failed to load POS settings: <status>".
    QCoro::Task<POSSettings> fetchSettings(QString branchId) const;

    // Monitor on, warehouse off, no output mode, no printers; the branch id
    // exactly as passed.
    static POSSettings fallbackSettings(const QString& branchId);

private:
    std::shared_ptr<ApiClient> m_client;  // the service's own client
};

}  // namespace vpos
