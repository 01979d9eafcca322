#pragma once
// Reading a large answer into records off the UI thread.
//
//   const MapData map = co_await json::readOffThread(response.bytes, [](const json::Value& v) {
//       return MapData::fromJson(v);
//   });
//
// The bytes are parsed and `read` runs on a worker thread (readerPool()); the
// awaiting coroutine goes on in its own thread (the UI thread) with the
// finished record, which it only compares and renders. A failure of the
// parse or of `read` (FormatError, ...) is thrown at the await, on the
// awaiting thread. `read` runs on the worker: it may use only what it is given
// (no providers, no widgets, no logging through the UI).
//
// Once the till is idle again, the freed heap of the older records goes back
// to the system (platform::releaseFreedHeapWhenQuiet).
#include "core/json/json.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vpos::json {

namespace detail {
template <class T>
struct ReadOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};
// After a read: the freed heap goes back once the till is idle.
void releaseHeapAfterRead();
}  // namespace detail

// The thread that reads answers: one. A read takes a few milliseconds (a map
// refresh that comes during a catalogue read waits that long), and with glibc
// every further thread keeps a heap arena of its own, holding the freed
// records of the answers it read until the till is idle: a second one added
// 2 MB to the till's memory during a service.
QThreadPool* readerPool();

// Starts the reader thread and readies it for the first answer (present
// pages in its heap for the records), while the till starts up: the table
// map's first answer is then read without waiting for a thread to be made or
// for its memory.
void prepareReader();

// Runs `work` (a function without arguments that returns a record) on a worker
// thread; the awaiting coroutine goes on in its own thread with the result, or
// with the failure `work` threw.
template <class Work>
QCoro::Task<std::invoke_result_t<Work>> runOffThread(Work work)
{
    using T = std::invoke_result_t<Work>;
    using Outcome = std::shared_ptr<detail::ReadOutcome<T>>;
    QFuture<Outcome> future = QtConcurrent::run(readerPool(), [work = std::move(work)]() -> Outcome {
        auto outcome = std::make_shared<detail::ReadOutcome<T>>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    });
    const Outcome outcome = co_await future;
    detail::releaseHeapAfterRead();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

// Lets go of `record` on the reader thread: a large record (a map, a
// catalogue) read there is freed there too, off the UI thread and into the
// heap it came from. The last other hold may be let go anywhere; this one
// is the last when nothing else holds the record any more.
template <class T>
void releaseOnReader(std::shared_ptr<const T> record)
{
    if (!record)
        return;
    readerPool()->start([record = std::move(record)]() mutable { record.reset(); });
}

// Parses `bytes` and reads them with `read` (a function of the parsed Value)
// on a worker thread.
template <class Read>
QCoro::Task<std::invoke_result_t<Read, const Value&>> readOffThread(QByteArray bytes, Read read)
{
    return runOffThread([bytes = std::move(bytes), read = std::move(read)] { return read(parse(bytes)); });
}

}  // namespace vpos::json
