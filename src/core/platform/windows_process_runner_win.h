#pragma once
// The till's ProcessRunner on Windows: the program runs through the Win32
// layer (windows_process_win.*) and is awaited from the event loop.
#include "core/platform/process_runner.h"

namespace vpos::platform {

class WindowsProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments, QHash<QString, QString> environment) override;
};

}  // namespace vpos::platform
