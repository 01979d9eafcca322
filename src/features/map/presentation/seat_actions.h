#pragma once
// What a long press on an occupied table offers: the seat menu (a bottom
// sheet with the table's open amount) and its four ways on: move the cart to
// another table, read the booking log, pay, clear the table. The table map,
// its floor plan and the customer list open it; the object lives as long as
// the table map and ends every step of a screen that went away.
//
// One request per seat at a time: a clearing or transfer of a seat whose
// request still runs is refused with a message instead of being sent twice.
#include "core/models/cart.h"
#include "core/models/map_data.h"
#include "core/models/seat.h"
#include "shared/screen/screen_task.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace vpos {

// (price + the sides' prices) × quantity, summed over the lines in order.
double cartItemsTotal(const std::vector<CartItem>& lines);

class SeatActions : public QObject {
    Q_OBJECT
public:
    // `screen` shows the menu, the dialogs and the toasts; `branchId` as its route has it.
    SeatActions(QString branchId, QWidget* screen);

    // Opens the seat menu for an occupied seat and returns at once.
    void showSeatContextMenu(const Seat& seat, const MapData& map);

    // The steps behind the menu's entries, each also on its own.
    ScreenTask confirmDeleteCart(Seat seat);
    ScreenTask showTransferDialog(Seat seat, MapData map);
    ScreenTask transferCart(Seat source, Seat target, Cart fallback);
    ScreenTask deleteCart(Seat seat);

    // Whether a clearing or transfer of the seat (by seat key) is on its way.
    bool isBusy(const QString& seatId) const;

private:
    ScreenTask runMenu(Seat seat, MapData map);
    void openBookingLog(const Seat& seat);
    void pay(const Seat& seat);

    // Marks the seats busy for as long as the hold lives; refused (with a
    // toast) when one of them is busy already.
    class SeatHold;
    SeatHold holdSeats(const std::vector<const Seat*>& seats);

    QString m_branchId;
    QPointer<QWidget> m_screen;
    std::shared_ptr<QSet<QString>> m_busySeats;  // seat keys; shared with the holds
};

}  // namespace vpos
