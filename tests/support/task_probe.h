#pragma once
// Runs a coroutine that the test does not await at once and keeps what it
// ended with, so a test can move a fake clock or a fake peer on meanwhile:
//
//     auto sale = startTask(service.startSale(request));
//     QTRY_VERIFY(terminal.scriptsFinished() == 1);
//     clock.advance(90s);
//     QTRY_VERIFY(sale->done);
#include <QString>
#include <QTest>

#include <QCoroTask>

#include <exception>
#include <stdexcept>
#include <memory>
#include <optional>
#include <type_traits>

namespace vpos::test {

template <class T>
struct TaskProbe {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    // what() of the exception the task ended with; empty without one.
    QString errorText() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("unknown exception");
        }
    }
};

namespace detail {
template <class T>
QCoro::Task<> runProbe(QCoro::Task<T> task, std::shared_ptr<TaskProbe<T>> probe)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            probe->value = true;
        } else {
            probe->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        probe->error = std::current_exception();
    }
    probe->done = true;
}
}  // namespace detail

template <class T>
std::shared_ptr<TaskProbe<T>> startTask(QCoro::Task<T> task)
{
    auto probe = std::make_shared<TaskProbe<T>>();
    detail::runProbe(std::move(task), probe);
    return probe;
}

// Runs the task until it ends, for at most `timeoutMs` of real time, and
// gives its value. A task that does not end in time or throws fails the
// running test (and throws, which ends the test function), instead of
// hanging it.
template <class T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 5000)
{
    auto probe = startTask(std::move(task));
    if (!probe->done && !QTest::qWaitFor([&] { return probe->done; }, timeoutMs)) {
        QTest::qFail("task did not finish in time", __FILE__, __LINE__);
        throw std::runtime_error("task did not finish in time");
    }
    if (probe->error) {
        QTest::qFail(qPrintable(QStringLiteral("task threw: ") + probe->errorText()), __FILE__, __LINE__);
        throw std::runtime_error("task threw");
    }
    if constexpr (!std::is_void_v<T>)
        return std::move(*probe->value);
}

}  // namespace vpos::test
