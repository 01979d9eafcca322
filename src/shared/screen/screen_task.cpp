/*
 * Implements the busy state shared by a flag and its hold, and the owner binding and exception
 * logging of screen coroutines. Flag and hold share one State object, so whichever is destroyed
 * last can still read it.
 */
#include "shared/screen/screen_task.h"

#include "core/error/exceptions.h"
#include "core/utils/log.h"

#include <QMetaObject>

namespace vpos {

// --- BusyFlag ---

BusyFlag::BusyFlag(std::function<void(bool)> onChange) : m_state(std::make_shared<State>())
{
    m_state->onChange = std::move(onChange);
}

BusyFlag::~BusyFlag()
{
    // Holds that outlive the flag (a coroutine unwinding after its screen
    // went away) change nothing any more.
    m_state->alive = false;
    m_state->onChange = nullptr;
}

BusyHold BusyFlag::hold()
{
    if (m_state->busy)
        return {};
    // Set before the callback runs, so a nested hold() from inside it comes back empty.
    m_state->busy = true;
    if (m_state->onChange)
        m_state->onChange(true);
    return BusyHold(m_state);
}

BusyHold& BusyHold::operator=(BusyHold&& other) noexcept
{
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void BusyHold::release()
{
    // Emptying the member first makes a repeated release() harmless, while the local keeps the
    // State alive through the callback.
    const auto state = std::move(m_state);
    m_state = nullptr;
    if (!state || !state->alive)
        return;
    state->busy = false;
    if (state->onChange)
        state->onChange(false);
}

// --- ScreenTask ---

void ScreenTask::promise_type::bind(QObject* owner)
{
    m_owner = owner;
    if (owner) {
        // The name is copied now because the owner may be gone when an exception is logged. A
        // class name such as "vpos::OrderScreen" is cut to "OrderScreen".
        m_component = QString::fromLatin1(owner->metaObject()->className());
        if (const qsizetype colons = m_component.lastIndexOf(QLatin1String("::")); colons >= 0)
            m_component = m_component.mid(colons + 2);
    }
}

void ScreenTask::promise_type::unhandled_exception() noexcept
{
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const TaskCancelled&) {
        // The screen went away or a newer load took over: nothing to say.
    } catch (...) {
        const QByteArray component = (m_component.isEmpty() ? QStringLiteral("Screen") : m_component).toLatin1();
        log(component.constData(), QStringLiteral("❌ ") + errorText(std::current_exception()));
    }
}

}  // namespace vpos
