#pragma once
// Waiting for coroutines in tests (a nested event loop: tests only). Unlike
// QCoro::waitFor, a task that throws ends the wait and the exception reaches
// the caller.
#include <QEventLoop>

#include <QCoroTask>

#include <exception>
#include <optional>

namespace vpos::test {

namespace detail {
template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> settleVoid(QCoro::Task<> task, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
}  // namespace detail

template <class T>
T await(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    detail::settle(std::move(task), result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<>&& task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    detail::settleVoid(std::move(task), error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// Runs the task and returns the exception it ends with (none when it succeeds).
template <class T>
std::exception_ptr failureOf(QCoro::Task<T>&& task)
{
    try {
        await(std::move(task));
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
