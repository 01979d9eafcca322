#pragma once
// The actions of the cart panel and the action bar on the order screen:
// "Absenden" with the way out after it, the pay action with the checkout
// pushed on top, "+" and "-" of the cards. Clearing, splitting and moving
// the table are the screen's own dialogs: they are passed on as signals.
#include "features/order/models/cart_panel_rules.h"
#include "features/order/services/seat_session.h"
#include "shared/screen/screen_task.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace vpos {

class CartView;

class OrderCartActions : public QObject {
    Q_OBJECT
public:
    // `screen`: the order screen (its router); `leave`: its way back to the
    // table map (saving a changed cart first). The work runs in the seat's
    // session; messages come through the session.
    OrderCartActions(QWidget* screen, SeatSession& controller, std::function<void()> leave);

    // The panel's and the bar's taps.
    void connectView(CartView* view);

    ScreenTask sendToKitchen();
    ScreenTask pay();

Q_SIGNALS:
    void clearRequested();
    void splitRequested();
    void transferRequested();
    // "Absenden" ended with a message and the screen stays (nothing or not
    // everything reached kitchen and bar).
    void sendFailed();

private:
    void onAction(order::CartAction action);

    QPointer<QWidget> m_screen;
    QPointer<SeatSession> m_controller;
    std::function<void()> m_leave;
};

}  // namespace vpos
