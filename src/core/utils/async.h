#pragma once
// Coroutine helpers shared by services and screens.
//
// Lifetimes. A QObject's coroutine may outlive its object: the router throws
// every page away on a change of sign-in, a dialog closes, a provider is
// dropped. After every co_await in a QObject's coroutine, check a guard taken
// before the first await and stop when the object is gone:
//
//     QCoro::Task<> OrderScreen::loadCart()
//     {
//         const QPointer self(this);
//         auto cart = co_await m_cartService->getCart(m_seatId);
//         if (!self)
//             co_return;             // the screen was closed while we waited
//         showCart(cart);
//     }
//
// Await only what the object does not own (network replies of the shared
// access manager, services, Clock::delay): something owned by the object dies
// with it and would leave the coroutine suspended for ever.
//
// A coroutine that nobody awaits (started from a slot) is started with
// spawn(): its exceptions are logged instead of vanishing.
#include "core/platform/clock.h"
#include "core/utils/log.h"

#include <QObject>

#include <QCoroSignal>
#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace vpos {

namespace detail {
QCoro::Task<> runDetached(QCoro::Task<> task, const char* where);

template <class T>
QCoro::Task<> discardResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

class RaceSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

template <class T>
struct Race {
    RaceSignal signal;
    bool finished = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct Race<void> {
    RaceSignal signal;
    bool finished = false;
    std::exception_ptr error;
};

template <class T>
QCoro::Task<> settleInto(QCoro::Task<T> task, std::shared_ptr<Race<T>> race)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            race->value.emplace(co_await std::move(task));
    } catch (...) {
        race->error = std::current_exception();
    }
    race->finished = true;
    Q_EMIT race->signal.settled();
}
}  // namespace detail

// Starts a coroutine that nobody awaits. An exception that escapes it is
// logged as "[<where>] ❌ <message>".
template <class T>
void spawn(QCoro::Task<T>&& task, const char* where = "Async")
{
    if constexpr (std::is_void_v<T>)
        detail::runDetached(std::move(task), where);
    else
        detail::runDetached(detail::discardResult(std::move(task)), where);
}

// Awaits `task` for at most `limit` on the platform clock. Gives its result,
// or none when the limit passed first; the task then runs on and its result
// is dropped. An exception of the task reaches the caller.
template <class T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, platform::milliseconds limit, platform::Clock& clock)
{
    auto race = std::make_shared<detail::Race<T>>();
    detail::runDetached(detail::settleInto(std::move(task), race), "Timeout");
    if (!race->finished) {
        std::unique_ptr<platform::Timer, platform::LaterDeleter> timer(clock.createTimer(nullptr));
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &platform::Timer::timeout, &race->signal, &detail::RaceSignal::settled);
        timer->start(limit);
        co_await qCoro(&race->signal, &detail::RaceSignal::settled);
    }
    if (!race->finished)
        co_return std::nullopt;
    if (race->error)
        std::rethrow_exception(race->error);
    co_return std::move(race->value);
}

// The same for a task without result: true when it finished in time.
QCoro::Task<bool> withTimeout(QCoro::Task<> task, platform::milliseconds limit, platform::Clock& clock);

}  // namespace vpos
