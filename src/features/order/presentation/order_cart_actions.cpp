/*
 * Connects the taps of a cart view to the seat's session and to the router. Increase and remove go
 * straight to the session, sending and paying run here as coroutines, and the other actions leave
 * as signals. Screen and session are held as weak pointers and checked for null before use. Where
 * the screen goes after a send or a payment follows from the result of the awaited call.
 */
#include "features/order/presentation/order_cart_actions.h"

#include "core/state/provider.h"
#include "core/utils/async.h"
#include "features/order/services/order_kitchen_output.h"
#include "features/order/widgets/cart_panel.h"
#include "core/routing/routes.h"
#include "shared/routing/app_router.h"

namespace vpos {

OrderCartActions::OrderCartActions(QWidget* screen, SeatSession& controller, std::function<void()> leave)
    : QObject(screen), m_screen(screen), m_controller(&controller), m_leave(std::move(leave))
{
}

void OrderCartActions::connectView(CartView* view)
{
    connect(view, &CartView::actionRequested, this, &OrderCartActions::onAction);
    connect(view, &CartView::increase, this, [this](int index) {
        if (m_controller)
            spawn(m_controller->increaseCartItem(index), "OrderScreen");
    });
    connect(view, &CartView::remove, this, [this](int index) {
        if (m_controller)
            spawn(m_controller->removeFromCart(index), "OrderScreen");
    });
}

void OrderCartActions::onAction(order::CartAction action)
{
    switch (action) {
    case order::CartAction::clear: Q_EMIT clearRequested(); break;
    case order::CartAction::split: Q_EMIT splitRequested(); break;
    case order::CartAction::transfer: Q_EMIT transferRequested(); break;
    case order::CartAction::send: sendToKitchen(); break;
    case order::CartAction::pay: pay(); break;
    }
}

ScreenTask OrderCartActions::sendToKitchen()
{
    if (!m_controller)
        co_return;
    // Collected before the first co_await, so the steps after it work from this value and not from
    // m_controller, which may have become null in the meantime.
    const OrderOutput out = OrderOutput::of(*m_controller, state::container());
    const OrderActionEnd end = co_await vpos::sendToKitchen(out);
    if (end == OrderActionEnd::leave) {
        if (m_leave)
            m_leave();
        co_return;
    }
    if (end == OrderActionEnd::stay)
        Q_EMIT sendFailed();
    if (end != OrderActionEnd::redirect)
        co_return;
    const std::optional<QString> target = co_await redirectAfterOrder(out);
    // The redirect was awaited, so the screen can be gone by now; its QPointer is then null and no
    // navigation takes place.
    if (target && m_screen)
        if (AppRouter* router = AppRouter::of(m_screen))
            router->go(*target);
}

ScreenTask OrderCartActions::pay()
{
    if (!m_controller)
        co_return;
    const OrderOutput out = OrderOutput::of(*m_controller, state::container());
    const PayEnd end = co_await payCart(out);
    if (!m_screen)
        co_return;
    AppRouter* router = AppRouter::of(m_screen);
    if (!router)
        co_return;
    if (end.end == OrderActionEnd::checkout)
        router->push(end.route);
    else if (end.end == OrderActionEnd::toMap)
        router->go(routes::map(out.branchId));
}

}  // namespace vpos
