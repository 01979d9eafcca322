#pragma once
// The open cart of a seat on the back end: create, load, save with the
// cart's version, clear the seat. Requests go out one by one with the plain
// HTTP client to the base address the service was made with; each operation
// checks the status itself.
#include "core/error/app_exception.h"
#include "core/json/json.h"
#include "core/models/cart.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vpos {

// A save refused because the cart changed on the back end after the version
// the save was based on. Carries the back end's view of the cart, which the
// caller shows in place of its own.
class CartConflictException : public AppException {
public:
    static inline const QString kDefaultMessage = QStringLiteral("Cart wurde von einem anderen Schreiber verändert.");

    CartConflictException(std::optional<QString> expectedUpdatedAt, std::optional<QString> currentUpdatedAt,
                          std::optional<json::Value> currentCart, QString message);

    // The version the refused save was based on.
    const std::optional<QString>& expectedUpdatedAt() const { return m_expectedUpdatedAt; }
    // The cart's version on the back end.
    const std::optional<QString>& currentUpdatedAt() const { return m_currentUpdatedAt; }
    // The cart as the back end holds it now (a JSON object in the form of Cart).
    const std::optional<json::Value>& currentCart() const { return m_currentCart; }

    // toText(), what(): "CartConflictException(expected=…, current=…): message"; an absent value reads "null".

private:
    std::optional<QString> m_expectedUpdatedAt;
    std::optional<QString> m_currentUpdatedAt;
    std::optional<json::Value> m_currentCart;
};

struct CreateCartRequest {
    QString seatId;
    QString branchId;
    std::optional<QString> staffId;    // sent as null when none
    std::optional<QString> staffName;  // sent as null when none
};

struct UpdateCartRequest {
    QString cartId;
    std::vector<CartItem> items;
    std::optional<QString> status;             // "checkout", "completed"; left out when none
    std::optional<QString> expectedUpdatedAt;  // the version the change is based on
};

class CartService {
public:
    explicit CartService(QString baseUrl);

    const QString& baseUrl() const { return m_baseUrl; }

    // POST /api/pos/cart → the new cart's id.
    QCoro::Task<QString> createCart(CreateCartRequest request);
    // GET /api/pos/cart?seatId=… → the seat's open cart, none when it has none.
    QCoro::Task<std::optional<Cart>> getCart(QString seatId);
    // PUT /api/pos/cart → the cart's new version. Throws CartConflictException
    // when the cart changed since `expectedUpdatedAt`.
    QCoro::Task<std::optional<QString>> updateCart(UpdateCartRequest request);
    // POST /api/pos/cart/clear-seat for the seat ("/seat/" is put in front when missing).
    QCoro::Task<> clearSeat(QString seatId);

    // The body of updateCart, as it goes on the wire.
    static json::Object updateBody(const UpdateCartRequest& request);

private:
    QString m_baseUrl;
};

}  // namespace vpos
