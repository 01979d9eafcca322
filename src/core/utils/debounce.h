#pragma once
#include "core/platform/clock.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace vpos {

// Runs an action once `delay` has passed without a new call to run().
class Debouncer {
public:
    explicit Debouncer(platform::milliseconds delay) : m_delay(delay) {}
    ~Debouncer() { dispose(); }
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void run(std::function<void()> action);
    void dispose();

private:
    platform::milliseconds m_delay;
    QPointer<platform::Timer> m_timer;
};

}  // namespace vpos
