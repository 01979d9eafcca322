/*
 * Replaces the pending one-shot timer on each run(), so of a burst of calls only the last action
 * runs.
 */
#include "core/utils/debounce.h"

#include "core/platform/platform.h"

namespace vpos {

void Debouncer::run(std::function<void()> action)
{
    dispose();
    platform::Timer* timer = platform::clock().createTimer(nullptr);
    timer->setSingleShot(true);
    QObject::connect(timer, &platform::Timer::timeout, timer, [timer, action = std::move(action)] {
        // Deletion is deferred, so the timer and the action it holds outlive this call.
        timer->deleteLater();
        action();
    });
    m_timer = timer;
    timer->start(m_delay);
}

void Debouncer::dispose()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

}  // namespace vpos
