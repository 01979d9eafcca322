#pragma once
// Stands between an order screen and the real (fake) back end. While it
// holds, every request of the screen waits at the gate until the test lets
// it go to the server, and its answer waits until the test hands it over (or
// loses it on the way): the test decides the order in which requests reach
// the server and answers reach the screen. Not holding, requests pass
// straight through. A handed-over answer reaches the screen through the
// event loop.
#include "core/error/exceptions.h"
#include "features/order/services/seat_session.h"
#include "features/order/services/order_cart_backend.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <QString>
#include <QTest>


#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace vpos::test {

// Runs the event loop until `done` holds, at most `ms` of real time. Unlike
// QTest::qWaitFor it does not sleep between rounds, so a wait for one local
// HTTP answer costs the answer's time only.
template <class Predicate>
bool waitUntil(Predicate done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    QTimer wake;  // the loop never sleeps past the deadline
    wake.start(std::max(1, ms));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            break;
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class GatedCall {
public:
    enum class Stage { waiting, onTheWay, answered, handedOver };
    enum class Outcome { answer, lost };

    QString what;               // "getCart", "updateCart", ...
    Stage stage = Stage::waiting;
    Outcome outcome = Outcome::answer;
    bool reachedServer = false;

    void advance(Stage next)
    {
        stage = next;
        moved->wake();
    }
    // Wakes the request's coroutine when the test moves the call on.
    std::shared_ptr<detail::Wakeup> moved = std::make_shared<detail::Wakeup>();
};

class GatedCartBackend final : public OrderCartBackend {
public:
    explicit GatedCartBackend(std::shared_ptr<OrderCartBackend> inner) : m_inner(std::move(inner)) {}

    void setHolding(bool holding) { m_holding = holding; }
    bool isHolding() const { return m_holding; }

    // Calls at the gate (waiting to go out) or answered and not handed over.
    std::vector<std::shared_ptr<GatedCall>> pending() const
    {
        std::vector<std::shared_ptr<GatedCall>> out;
        for (const auto& c : m_calls)
            if (c->stage == GatedCall::Stage::waiting || c->stage == GatedCall::Stage::answered)
                out.push_back(c);
        return out;
    }
    int onTheWay() const
    {
        return int(std::count_if(m_calls.begin(), m_calls.end(),
                                 [](const auto& c) { return c->stage == GatedCall::Stage::onTheWay; }));
    }

    // Lets a waiting call go to the server and waits (real time) for its answer.
    bool send(const std::shared_ptr<GatedCall>& call)
    {
        if (call->stage != GatedCall::Stage::waiting)
            return false;
        call->advance(GatedCall::Stage::onTheWay);
        return waitUntil([&] { return call->stage != GatedCall::Stage::onTheWay; });
    }
    // Hands an answered call's answer to the screen, or loses it on the way
    // (the screen sees a broken connection; the server did what was asked).
    void handOver(const std::shared_ptr<GatedCall>& call, GatedCall::Outcome outcome = GatedCall::Outcome::answer)
    {
        if (call->stage != GatedCall::Stage::answered)
            return;
        call->outcome = outcome;
        call->advance(GatedCall::Stage::handedOver);
        forget();
    }
    // A waiting call that never reaches the server: the screen sees a broken connection.
    void drop(const std::shared_ptr<GatedCall>& call)
    {
        if (call->stage != GatedCall::Stage::waiting)
            return;
        call->outcome = GatedCall::Outcome::lost;
        call->advance(GatedCall::Stage::handedOver);
        forget();
    }
    // Sends and hands over everything, also what the screens ask meanwhile.
    bool flush()
    {
        for (int round = 0; round < 1000; ++round) {
            const auto calls = pending();
            if (calls.empty())
                return true;
            for (const auto& c : calls) {
                if (c->stage == GatedCall::Stage::waiting && !send(c))
                    return false;
                handOver(c);
            }
        }
        return false;
    }

    QCoro::Task<std::optional<Cart>> getCart(QString seatId) override
    {
        auto task = pass(QStringLiteral("getCart"), &OrderCartBackend::getCart, seatId);
        co_return co_await std::move(task);
    }
    QCoro::Task<QString> createCart(CreateCartRequest request) override
    {
        auto task = pass(QStringLiteral("createCart"), &OrderCartBackend::createCart, request);
        co_return co_await std::move(task);
    }
    QCoro::Task<std::optional<QString>> updateCart(UpdateCartRequest request) override
    {
        auto task = pass(QStringLiteral("updateCart"), &OrderCartBackend::updateCart, request);
        co_return co_await std::move(task);
    }
    QCoro::Task<SeatPresenceResponse> registerPresence(QString seatId, QString staffId, QString staffName) override
    {
        auto task = pass(QStringLiteral("registerPresence"), &OrderCartBackend::registerPresence, seatId, staffId, staffName);
        co_return co_await std::move(task);
    }
    // Not held: the presence service sends it on its own, nobody waits for it.
    void leavePresence(const QString& seatId) override { m_inner->leavePresence(seatId); }

private:
    // One request through the gate. (The request's arguments are this
    // coroutine's own copies, and callers store the task before awaiting it:
    // GCC 12 destroys class-type temporaries in a co_await expression twice.)
    template <class T, class... Args>
    QCoro::Task<T> pass(QString what, QCoro::Task<T> (OrderCartBackend::*request)(Args...),
                        std::type_identity_t<Args>... args)
    {
        auto inner = m_inner;
        auto call = enter(what);
        co_await untilSent(call);
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
        std::exception_ptr error;
        if (call->stage == GatedCall::Stage::onTheWay) {
            try {
                auto task = ((*inner).*request)(args...);
                if constexpr (std::is_void_v<T>)
                    co_await std::move(task);
                else
                    result.emplace(co_await std::move(task));
            } catch (...) {
                error = std::current_exception();
            }
            co_await untilHandedOver(call);
        }
        finish(call, error);
        if constexpr (!std::is_void_v<T>)
            co_return std::move(*result);
    }

    std::shared_ptr<GatedCall> enter(const QString& what)
    {
        auto call = std::make_shared<GatedCall>();
        call->what = what;
        if (!m_holding)
            call->stage = GatedCall::Stage::onTheWay;
        m_calls.push_back(call);
        return call;
    }
    static QCoro::Task<> untilSent(std::shared_ptr<GatedCall> call)
    {
        while (call->stage == GatedCall::Stage::waiting) {
            auto moved = call->moved;
            co_await moved->next();
        }
        if (call->stage == GatedCall::Stage::onTheWay)
            call->reachedServer = true;
    }
    // The answer is there: straight on when not holding, else wait for the test.
    QCoro::Task<> untilHandedOver(std::shared_ptr<GatedCall> call)
    {
        if (!m_holding || call->stage != GatedCall::Stage::onTheWay) {
            call->stage = GatedCall::Stage::handedOver;
            forget();
            co_return;
        }
        call->advance(GatedCall::Stage::answered);
        while (call->stage == GatedCall::Stage::answered) {
            auto moved = call->moved;
            co_await moved->next();
        }
    }
    static void finish(const std::shared_ptr<GatedCall>& call, const std::exception_ptr& error)
    {
        if (call->outcome == GatedCall::Outcome::lost)
            throw SocketException(QStringLiteral("Verbindung unterbrochen (") + call->what + QStringLiteral(")"));
        if (error)
            std::rethrow_exception(error);
    }

    void forget()
    {
        std::erase_if(m_calls, [](const auto& c) { return c->stage == GatedCall::Stage::handedOver; });
    }

    std::shared_ptr<OrderCartBackend> m_inner;
    bool m_holding = false;
    std::vector<std::shared_ptr<GatedCall>> m_calls;
};

}  // namespace vpos::test
