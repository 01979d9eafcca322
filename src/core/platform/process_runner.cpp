/*
 * Two runners that start no program: one refuses each call, the other records it and lets the
 * handler supply the result.
 */
#include "core/platform/process_runner.h"

#include "core/platform/bluetooth.h"

namespace vpos::platform {

QCoro::Task<ProcessResult> UnavailableProcessRunner::run(QString program, QStringList, QHash<QString, QString>)
{
    throw PlatformUnavailableError(program + QStringLiteral(" kann auf diesem System nicht gestartet werden"));
    // Never reached, but co_return makes this a coroutine, so the exception arrives through the
    // awaited task.
    co_return ProcessResult{};
}

QCoro::Task<ProcessResult> RecordingProcessRunner::run(QString program, QStringList arguments,
                                                       QHash<QString, QString> environment)
{
    calls.push_back({std::move(program), std::move(arguments), std::move(environment)});
    if (!handler)
        co_return ProcessResult{};
    co_return handler(calls.back());
}

}  // namespace vpos::platform
