/*
 * Turns mouse events into a tap or a long press. press notes the seat and may start the timer,
 * move can call it off, and the timer or release decides; cancel resets the shared state.
 */
#include "features/map/presentation/widgets/seat_press.h"

#include "core/platform/platform.h"

#include <QMouseEvent>

namespace vpos {

namespace {
// A press that moves further than this is a drag, not a tap.
constexpr qreal kTapSlop = 12;
}  // namespace

SeatPress::SeatPress(std::function<std::optional<QString>(const QPointF&)> seatAt,
                     std::function<bool(const QString&)> offersLongPress, QObject* parent)
    : QObject(parent), m_seatAt(std::move(seatAt)), m_offersLongPress(std::move(offersLongPress))
{
    m_timer = platform::clock().createTimer(this);
    m_timer->setSingleShot(true);
    // Asks again, as the seat may have changed during the hold. m_fired is set before the signal
    // so that release stays silent, and the id is copied because a receiver may call cancel.
    connect(m_timer, &platform::Timer::timeout, this, [this] {
        if (!m_seat || !m_offersLongPress(*m_seat))
            return;
        m_fired = true;
        const QString seat = *m_seat;
        Q_EMIT longPressed(seat);
    });
}

bool SeatPress::press(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    cancel();
    m_seat = m_seatAt(event->position());
    m_origin = event->position();
    if (m_seat && m_offersLongPress(*m_seat))
        m_timer->start(std::chrono::milliseconds(kLongPressMs));
    return true;
}

// Sideways and downward distance add up: 7 and 6 make 13 and cancel.
bool SeatPress::move(QMouseEvent* event)
{
    if (m_seat && (event->position() - m_origin).manhattanLength() > kTapSlop)
        cancel();
    return false;
}

bool SeatPress::release(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // Copied first, because cancel clears both.
    const std::optional<QString> seat = m_seat;
    const bool fired = m_fired;
    cancel();
    // Emitted last: a tap may navigate away and take the view with it.
    if (seat && !fired)
        Q_EMIT tapped(*seat);
    return true;
}

void SeatPress::cancel()
{
    m_timer->stop();
    m_seat.reset();
    m_fired = false;
}

}  // namespace vpos
