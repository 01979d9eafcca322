/*
 * Forwards the order screen's cart and presence calls to the till's own services, passing answers
 * and exceptions on unchanged. The requests are coroutines that may outlive this object, so they
 * use local copies of the service pointers and take their arguments by value.
 */
#include "features/order/services/order_cart_backend.h"

#include "core/providers/cart_provider.h"
#include "core/state/provider.h"

namespace vpos {

ServiceCartBackend::ServiceCartBackend(std::shared_ptr<CartService> carts, std::shared_ptr<SeatPresenceService> presence)
    : m_carts(std::move(carts)), m_presence(std::move(presence))
{
}

// Both services are read once, here; the backend keeps these instances for its whole life.
std::shared_ptr<ServiceCartBackend> ServiceCartBackend::fromContainer(state::ProviderContainer& container)
{
    return std::make_shared<ServiceCartBackend>(container.read(cartServiceProvider),
                                                container.read(seatPresenceServiceProvider));
}

// Each call keeps the service alive until its request has ended.

QCoro::Task<std::optional<Cart>> ServiceCartBackend::getCart(QString seatId)
{
    // The coroutine frame does not keep `this` alive, so the member is copied before the first
    // suspension.
    auto carts = m_carts;
    co_return co_await carts->getCart(std::move(seatId));
}

QCoro::Task<QString> ServiceCartBackend::createCart(CreateCartRequest request)
{
    auto carts = m_carts;
    co_return co_await carts->createCart(std::move(request));
}

QCoro::Task<std::optional<QString>> ServiceCartBackend::updateCart(UpdateCartRequest request)
{
    auto carts = m_carts;
    co_return co_await carts->updateCart(std::move(request));
}

QCoro::Task<SeatPresenceResponse> ServiceCartBackend::registerPresence(QString seatId, QString staffId, QString staffName)
{
    auto presence = m_presence;
    co_return co_await presence->registerPresence(std::move(seatId), std::move(staffId), std::move(staffName));
}

// Not a coroutine: nothing is suspended here, so the member is used directly.
void ServiceCartBackend::leavePresence(const QString& seatId)
{
    m_presence->leave(seatId);
}

}  // namespace vpos
