#pragma once
// Loads the product catalogue (categories, products, meta-categories, sides)
// from the server the service was made for.
#include "core/models/catalog_data.h"

#include <QString>

#include <QCoroTask>

namespace vpos {

class CatalogService {
public:
    explicit CatalogService(QString baseUrl) : m_baseUrl(std::move(baseUrl)) {}

    const QString& baseUrl() const { return m_baseUrl; }

    // GET <server>/api/pos/catalog. A status other than 200 fails with
    // ServiceException "Failed to load catalog: <status>"; a connection
    // failure or an answer that does not read as a catalogue reaches the
    // caller unchanged.
    QCoro::Task<CatalogData> getCatalog() const;

private:
    QString m_baseUrl;
};

}  // namespace vpos
