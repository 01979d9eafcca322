#pragma once
// Taps and long presses on the seats of a painted view (grid tiles, floor-plan
// markers): a press on a seat that is let go near where it began is a tap; a
// seat that offers a long press and is held for kLongPressMs reports the long
// press instead, and its release is no tap. Sliding away cancels both. The
// hold is timed on the platform clock, so tests move time on by hand.
#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class QMouseEvent;

namespace vpos {

namespace platform {
class Timer;
}

class SeatPress : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    // `seatAt` finds the seat under a point; `offersLongPress` tells whether
    // that seat can be long-pressed (occupied).
    SeatPress(std::function<std::optional<QString>(const QPointF&)> seatAt,
              std::function<bool(const QString&)> offersLongPress, QObject* parent);

    // Feed the view's mouse events; each returns whether it handled the event.
    bool press(QMouseEvent* event);
    bool move(QMouseEvent* event);
    bool release(QMouseEvent* event);
    // Forget a press in progress (the content under it changed or the view hid).
    void cancel();

Q_SIGNALS:
    void tapped(const QString& seatId);
    void longPressed(const QString& seatId);

private:
    std::function<std::optional<QString>(const QPointF&)> m_seatAt;
    std::function<bool(const QString&)> m_offersLongPress;
    platform::Timer* m_timer = nullptr;
    std::optional<QString> m_seat;
    QPointF m_origin;
    bool m_fired = false;
};

}  // namespace vpos
