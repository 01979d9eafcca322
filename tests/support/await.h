#pragma once
// Waiting for coroutines in tests (a nested event loop: tests only). Unlike
// QCoro::waitFor, a task that throws ends the wait and the exception reaches
// the caller, and a task that does not end within the limit fails the running
// test, naming it, instead of hanging until the test runner gives up.
#include <QEventLoop>
#include <QString>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vpos::test {

// How long await() waits before it fails the test.
inline constexpr int kAwaitLimitMs = 10000;

// Thrown (after QTest has recorded the failure) when a wait ran out of time.
// It ends the test process: Qt Test reports it and gives up the class, which
// is what a wait that will never end calls for.
class WaitTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fails the running test: "<test function>: <what> did not happen within <ms> ms".
[[noreturn]] inline void failWait(const QString& what, int ms)
{
    const QString message = QString::fromLatin1(QTest::currentTestFunction() ? QTest::currentTestFunction() : "test") +
                            QStringLiteral(": ") + what + QStringLiteral(" did not happen within ") + QString::number(ms) +
                            QStringLiteral(" ms");
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    throw WaitTimedOut(message.toStdString());
}

namespace detail {
// Lives as long as the task may: a task that runs past the limit writes here, not into a dead stack frame.
template <class T>
struct AwaitState {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        state->result.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

inline QCoro::Task<> settleVoid(QCoro::Task<> task, std::shared_ptr<AwaitState<bool>> state)
{
    try {
        co_await std::move(task);
        state->result = true;
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

template <class T>
void run(const std::shared_ptr<AwaitState<T>>& state, int limitMs, const QString& what = QStringLiteral("the awaited task"))
{
    if (state->done)
        return;
    QEventLoop loop;
    state->loop = &loop;
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    state->loop = nullptr;
    if (!state->done)
        failWait(what, limitMs);
}
}  // namespace detail

template <class T>
T await(QCoro::Task<T>&& task, int limitMs = kAwaitLimitMs)
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    detail::settle(std::move(task), state);
    detail::run(state, limitMs);
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->result);
}

inline void await(QCoro::Task<>&& task, int limitMs = kAwaitLimitMs)
{
    auto state = std::make_shared<detail::AwaitState<bool>>();
    detail::settleVoid(std::move(task), state);
    detail::run(state, limitMs);
    if (state->error)
        std::rethrow_exception(state->error);
}

// The same, failing with `what` in its message: "<test>: <what> did not
// happen within <ms> ms".
template <class T>
T await(QCoro::Task<T>&& task, const QString& what, int limitMs = kAwaitLimitMs)
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    detail::settle(std::move(task), state);
    detail::run(state, limitMs, what);
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->result);
}

// Runs the task and returns the exception it ends with (none when it succeeds).
template <class T>
std::exception_ptr failureOf(QCoro::Task<T>&& task)
{
    try {
        await(std::move(task));
    } catch (const WaitTimedOut&) {
        throw;
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The exception as E, or nullptr when it is something else.
template <class E>
const E* as(const std::exception_ptr& error, std::optional<E>& storage)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E& e) {
        storage.emplace(e);
        return &*storage;
    } catch (...) {
    }
    return nullptr;
}

}  // namespace vpos::test
