/*
 * Runs a task to its end with its exceptions logged, and races a task without result against a
 * timer. Task and timer wake the waiting coroutine through the same signal, so the race's finished
 * flag, not the wake-up, tells which came first.
 */
#include "core/utils/async.h"

namespace vpos {
namespace detail {

QCoro::Task<> runDetached(QCoro::Task<> task, const char* where)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        log(where, QStringLiteral("❌ ") + QString::fromUtf8(e.what()));
    } catch (...) {
        log(where, QStringLiteral("❌ unbekannter Fehler"));
    }
}

}  // namespace detail

QCoro::Task<bool> withTimeout(QCoro::Task<> task, platform::milliseconds limit, platform::Clock& clock)
{
    auto race = std::make_shared<detail::Race<void>>();
    detail::runDetached(detail::settleInto(std::move(task), race), "Timeout");
    // A task that ended without suspending has already emitted settled(), so awaiting it now would
    // sit out the whole limit.
    if (!race->finished) {
        std::unique_ptr<platform::Timer, platform::LaterDeleter> timer(clock.createTimer(nullptr));
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &platform::Timer::timeout, &race->signal, &detail::RaceSignal::settled);
        timer->start(limit);
        co_await qCoro(&race->signal, &detail::RaceSignal::settled);
    }
    if (!race->finished)
        co_return false;
    if (race->error)
        std::rethrow_exception(race->error);
    co_return true;
}

}  // namespace vpos
