#pragma once
// Moving a whole cart, or chosen lines of it, to another seat. Made on the
// spot over the shared ApiClient wherever a transfer or split is done; keeps
// no state. Each request carries an idempotency key made of the cart's id
// and version, so the back end can tell a repeat of the same move.
#include "core/json/json.h"
#include "core/models/cart.h"

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vpos {

class ApiClient;

struct TransferTableRequest {
    QString branchId;
    std::optional<QString> sourceCartId;
    std::optional<QString> sourceCartUpdatedAt;
    QString sourceSeatId;
    std::optional<QString> staffId;
    QString targetSeatId;
};

struct SplitToSeatRequest {
    QString branchId;
    std::optional<QString> sourceCartId;
    std::optional<QString> sourceCartUpdatedAt;
    QString sourceSeatId;
    std::vector<CartItem> splitItems;  // each with the quantity to move
    std::optional<QString> staffId;
    QString targetSeatId;
};

class CartOperationsService {
public:
    explicit CartOperationsService(std::shared_ptr<ApiClient> client);

    // Moves the source seat's cart to the target seat.
    QCoro::Task<> transferTable(TransferTableRequest request);
    // Moves the given units to the target seat; gives the source cart's new
    // version as the back end reports it, none when it reports none.
    QCoro::Task<std::optional<QString>> splitToSeat(SplitToSeatRequest request);

    // The request bodies as they go on the wire.
    static json::Object transferBody(const TransferTableRequest& request);
    static json::Object splitBody(const SplitToSeatRequest& request);
    // "<cart id>_<version>", only when both are known.
    static std::optional<QString> idempotencyKey(const std::optional<QString>& cartId,
                                                 const std::optional<QString>& updatedAt);

private:
    std::shared_ptr<ApiClient> m_client;
};

}  // namespace vpos
