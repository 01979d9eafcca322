#pragma once
// What a back end answers for the till's master data and small records:
// catalogue, table maps, warehouse articles, booking logs, till and company
// settings with the hero image, customers and time tracking. The data are
// plain JSON that the owner seeds and inspects; the routes behave like the
// real back end (lookups by id or key, filters, validation, stateful
// customers and time entries). Install the routes on any HttpServer; a
// route installed later on the same server replaces one of these.
#include "cart_store.h"
#include "http_server.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vpos::backend {

class MasterDataRoutes {
public:
    // GET /api/pos/catalog: the whole answer.
    Json catalog = Json{{"categories", Json::array()}, {"products", Json::array()},
                        {"metaCategories", Json::array()}, {"sides", Json::array()}};

    // GET /api/pos/map-data?branchId=: by branch key ("/branch/" removed), so
    // "/branch/b1" and "b1" find the same branch. With a cart store, the
    // answer's "carts" are the store's open carts of the branch ("active" or
    // "checkout"), as the tills left them.
    std::map<QString, Json> mapData;
    const CartStore* cartStore = nullptr;

    // GET /api/pos/warehouse-lookup (q or barcode) and /api/pos/warehouse-catalog.
    Json warehouseCategories = Json::array();
    Json warehouseItems = Json::array();  // articles with "available": false stay out of the catalogue

    // GET /api/pos/bonier-protokoll: entries carry "seatId", "cartId" and
    // "timestamp", optionally "branchId". activeOnly keeps the entries of
    // carts in activeCartIds, sinceLastClosing those after lastClosingAt.
    Json bonierEntries = Json::array();
    QSet<QString> activeCartIds;
    std::optional<QDateTime> lastClosingAt;

    // GET /api/pos/settings?branchId=/branch/<key>: by branch key; unknown: 404.
    std::map<QString, Json> posSettings;

    // GET /api/pos/company-settings (null: the tenant has none), GET
    // /api/pos/hero-image ({"heroImageUrl", "headerResourceId"}) and the
    // image at /api/pos/hero-image/image (404 while heroImageBytes is empty).
    Json companySettings = nullptr;
    Json heroImage = Json{{"heroImageUrl", nullptr}, {"headerResourceId", nullptr}};
    QByteArray heroImageBytes;
    QByteArray heroImageContentType = "image/png";

    // GET and POST /api/pos/customers. New customers get "/customer/<n>".
    Json customers = Json::array();

    // POST /api/pos/time-tracking/clock-in and clock-out.
    struct TimeEntry {
        QString id;  // "/time-entry/<n>"
        QString staffId;
        QString branchId;
        QDateTime clockIn;
        std::optional<QDateTime> clockOut;
        int breakMinutes = 0;
        bool isOpen() const { return !clockOut.has_value(); }
    };
    std::vector<TimeEntry> timeEntries;
    // The open entry of a staff member, or null.
    const TimeEntry* openEntryOf(const QString& staffId) const;

    // Registers every route above on `server`; they read and change this
    // object, which must outlive the server's use of them.
    void install(HttpServer& server);

    // "/branch/b1" and "b1" -> "b1".
    static QString branchKey(const QString& id);

private:
    Response mapDataFor(const Request& request) const;
    Response warehouseLookup(const Request& request) const;
    Response warehouseCatalog() const;
    Response bonierProtokoll(const Request& request) const;
    Response settingsFor(const Request& request) const;
    Response createCustomer(const Request& request);
    Response clockIn(const Request& request);
    Response clockOut(const Request& request);

    int m_nextCustomer = 1;
    int m_nextTimeEntry = 1;
};

}  // namespace vpos::backend
