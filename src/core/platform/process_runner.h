#pragma once
// Running a system program (PowerShell, wmic, cmd) and reading what it wrote.
// The arguments are an exact list: each reaches the program as one argument,
// whatever it holds; outside input goes into `environment`, never into a
// command text. On Windows the program runs through the Win32 layer
// (windows_process_win.*); elsewhere there are no such programs and the
// stand-in refuses to start them.
#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <vector>

namespace vpos::platform {

struct ProcessResult {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Completes when the program has ended. Throws when it cannot be started.
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                           QHash<QString, QString> environment = {}) = 0;
};

// No Windows programs here: every start throws PlatformUnavailableError.
class UnavailableProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments, QHash<QString, QString> environment) override;
};

// Tests: records each call and answers through `handler` (which may throw,
// like a program that cannot start); without a handler every program exits 0
// without output.
class RecordingProcessRunner final : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        QHash<QString, QString> environment;
    };
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments, QHash<QString, QString> environment) override;

    std::vector<Call> calls;
    std::function<ProcessResult(const Call&)> handler;
};

}  // namespace vpos::platform
