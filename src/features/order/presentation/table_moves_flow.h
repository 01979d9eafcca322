#pragma once
// Moving a table from the order screen: the whole cart to another table
// ("Umbuchen"), or some units of it ("Splitten") paid at once through a split
// checkout or moved to another table. The target is chosen in the seat
// picker of the table map.
//
// One move at a time (the controller's moving flag), and never two moves from
// one version of the cart: after a split the screen takes the cart's new
// version (from the answer, else by loading the cart again) before it offers
// the next one, since the back end answers a repeated idempotency key with
// the first move's answer and moves nothing.
#include "core/models/map_data.h"
#include "features/order/models/table_moves.h"
#include "shared/screen/screen_task.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace vpos {

class SeatSession;

class TableMovesFlow : public QObject {
    Q_OBJECT
public:
    // `screen` shows the dialogs and the messages; both outlive this object.
    TableMovesFlow(SeatSession* controller, QWidget* screen);

    ScreenTask showTransferDialog();
    ScreenTask executeTransfer(QString targetId, QString targetName);
    ScreenTask showSplitDialog();
    ScreenTask checkoutSplitAmount(order::SplitSelection selection);
    ScreenTask selectTargetSeat(order::SplitSelection selection, MapData map);
    ScreenTask executeSplit(order::SplitSelection selection, QString targetId, QString targetName);

private:
    void notify(const QString& text, const QColor& color);
    QString staffId() const;

    QPointer<SeatSession> m_controller;
    QPointer<QWidget> m_screen;
};

}  // namespace vpos
