#pragma once
// What the order screen asks of the back end about its seat: the seat's cart
// (load, create, save with its version) and the seat's presence. The screen
// talks to one of these instead of the services directly, so that a test can
// stand between the screen and the back end (hold an answer back, drop it)
// and so that two tills can run in one process with their own device ids.
#include "core/models/cart.h"
#include "core/services/cart_service.h"
#include "core/services/seat_presence_service.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vpos {

namespace state {
class ProviderContainer;
}

class OrderCartBackend {
public:
    virtual ~OrderCartBackend() = default;

    // The seat's open cart, none when it has none.
    virtual QCoro::Task<std::optional<Cart>> getCart(QString seatId) = 0;
    // A new cart for the seat; its id.
    virtual QCoro::Task<QString> createCart(CreateCartRequest request) = 0;
    // The cart's new version; CartConflictException when the version is outdated.
    virtual QCoro::Task<std::optional<QString>> updateCart(UpdateCartRequest request) = 0;
    virtual QCoro::Task<SeatPresenceResponse> registerPresence(QString seatId, QString staffId, QString staffName) = 0;
    // Withdraws this device's report. Nobody waits: the presence service
    // owns the request and sees it to its end after the screen is gone.
    virtual void leavePresence(const QString& seatId) = 0;
};

// The till's own services.
class ServiceCartBackend final : public OrderCartBackend {
public:
    ServiceCartBackend(std::shared_ptr<CartService> carts, std::shared_ptr<SeatPresenceService> presence);
    // The services the container holds now.
    static std::shared_ptr<ServiceCartBackend> fromContainer(state::ProviderContainer& container);

    QCoro::Task<std::optional<Cart>> getCart(QString seatId) override;
    QCoro::Task<QString> createCart(CreateCartRequest request) override;
    QCoro::Task<std::optional<QString>> updateCart(UpdateCartRequest request) override;
    QCoro::Task<SeatPresenceResponse> registerPresence(QString seatId, QString staffId, QString staffName) override;
    void leavePresence(const QString& seatId) override;

private:
    std::shared_ptr<CartService> m_carts;
    std::shared_ptr<SeatPresenceService> m_presence;
};

}  // namespace vpos
