#pragma once
// The back end's open carts, as the tills see them: one cart document per
// seat with its version (`updatedAt`), saves that are refused with 409 when
// they are based on an outdated version, moving whole carts and single lines
// to other seats (repeatable with an idempotency key), clearing a seat, and
// which devices have a seat open. Shared by the tests' fake back end and the
// demo back end; install() puts its routes on an HttpServer:
//
//   GET    /api/pos/cart?seatId=…          {"cart": <open cart of the seat> | null}
//   POST   /api/pos/cart                    {"success": true, "cartId": …}
//   PUT    /api/pos/cart                    {"success": true, "updatedAt": …} | 409 conflict
//   POST   /api/pos/cart/clear-seat         {"success": true, "count": n}
//   POST   /api/pos/cart-operations         "transfer" / "split"
//   POST   /api/pos/seat-presence           the devices at the seat
//   DELETE /api/pos/seat-presence?seatId=…&clientId=…
//
// Versions are UTC time stamps with milliseconds ("2026-03-14T11:00:00.000Z"),
// strictly increasing within a store, so two saves never share a version.
#include "http_server.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace vpos::backend {

// A seat id without one leading "/seat/" (an id without it is its own key).
QString seatKey(const QString& seatId);

class CartStore {
public:
    using Now = std::function<QDateTime()>;

    // `now` gives the current time (the system time when empty).
    explicit CartStore(Now now = {});

    // Installs the routes above. The store must outlive the server.
    void install(HttpServer& server);

    // --- the carts, for other routes (map data, checkout) and test set-up ---

    // Adds a cart as if a till had created and saved it; returns it.
    Json addCart(const QString& seatId, const QString& branchId, Json items = Json::array(),
                 const QString& status = QStringLiteral("active"));
    // A save by another writer: new lines (and status), new version. Returns the cart.
    std::optional<Json> writeCart(const QString& cartId, Json items, std::optional<QString> status = std::nullopt);
    std::optional<Json> cart(const QString& cartId) const;
    // The newest cart of the seat whose status is "active" or "checkout".
    std::optional<Json> openCartOfSeat(const QString& seatId) const;
    // Every cart, in the order they were created.
    const std::vector<Json>& carts() const { return m_carts; }
    // The carts of a branch ("/branch/7" and "7" name the same branch).
    std::vector<Json> cartsOfBranch(const QString& branchId) const;

    // --- presence ---

    // A device that has not reported for this long no longer counts.
    void setPresenceLifetime(std::chrono::milliseconds lifetime) { m_presenceLifetime = lifetime; }
    // The client ids at the seat, in the order they arrived.
    QStringList clientsAt(const QString& seatId);

    // --- the route handlers, usable on their own ---
    Response getCart(const Request& request) const;
    Response createCart(const Request& request);
    Response updateCart(const Request& request);
    Response clearSeat(const Request& request);
    Response cartOperation(const Request& request);
    Response reportPresence(const Request& request);
    Response leavePresence(const Request& request);

private:
    struct Presence {
        QString clientId;
        QString staffId;
        QString staffName;
        QDateTime seen;
    };

    QDateTime now() const;
    QString nextVersion();
    Json* find(const QString& cartId);
    Json* findOpenCartOfSeat(const QString& seatId);
    Json& newCart(const QString& seatId, const QString& branchId, const Json& staffId, const Json& staffName);
    Response transfer(const Json& body);
    Response split(const Json& body);
    void prunePresence();

    Now m_now;
    QDateTime m_lastVersion;
    int m_nextCartNumber = 1;
    std::vector<Json> m_carts;
    struct DoneOperation {
        QByteArray request;   // the body, keys sorted
        Response answer;
    };
    QHash<QString, DoneOperation> m_operations;      // "operation|idempotencyKey" -> first request and answer
    QHash<QString, std::vector<Presence>> m_presence;  // seat key -> devices
    std::chrono::milliseconds m_presenceLifetime{15000};
};

}  // namespace vpos::backend
