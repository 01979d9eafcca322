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

#include <QHash>
#include <QObject>
#include <QString>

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

// Loads by key, at most one at a time per key: whoever asks for a key while
// its load runs waits for that load and gets its result (or its exception)
// instead of starting another. A load runs to its end even when every caller
// has gone, so what it fills in (a cache) is there for the next one.
//
//     SharedLoads<QImage> loads;
//     co_return co_await loads.run(url, &download);   // download(url) unless it runs
//
// (A plain function, not a capturing lambda: with GCC 12 a capturing
// temporary inside the co_await expression lost a reference count here.)
template <class T>
class SharedLoads {
public:
    // `load(key)` is called only when no load of `key` runs.
    QCoro::Task<T> run(QString key, QCoro::Task<T> (*load)(QString))
    {
        std::shared_ptr<detail::Race<T>> race = m_running->value(key);
        if (!race) {
            race = std::make_shared<detail::Race<T>>();
            m_running->insert(key, race);
            detail::runDetached(finish(load(key), race, m_running, key), "SharedLoads");
        }
        if (!race->finished)
            co_await qCoro(&race->signal, &detail::RaceSignal::settled);
        if (race->error)
            std::rethrow_exception(race->error);
        // A copy for each caller: QCoro's co_return moves out of an lvalue,
        // which would leave nothing for the next caller.
        T result = *race->value;
        co_return result;
    }

    // Whether a load of `key` runs now.
    bool isRunning(const QString& key) const { return m_running->contains(key); }

private:
    using Running = QHash<QString, std::shared_ptr<detail::Race<T>>>;

    static QCoro::Task<> finish(QCoro::Task<T> task, std::shared_ptr<detail::Race<T>> race, std::weak_ptr<Running> running,
                                QString key)
    {
        try {
            race->value.emplace(co_await std::move(task));
        } catch (...) {
            race->error = std::current_exception();
        }
        // The next caller starts afresh (the set may be gone with its owner).
        if (const auto set = running.lock(); set && set->value(key) == race)
            set->remove(key);
        race->finished = true;
        Q_EMIT race->signal.settled();
    }

    std::shared_ptr<Running> m_running = std::make_shared<Running>();
};

}  // namespace vpos
