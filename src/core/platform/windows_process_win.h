#pragma once
// A system program (PowerShell, wmic, cmd) started with an exact argument
// list, in plain C++ with the Win32 API (no Qt). The command line is built by
// buildCommandLine, so the child reads back exactly the arguments given;
// values from outside (a queue name) travel as environment variables added
// to a copy of this process's environment, never as command text.
//
// Nothing here waits: poll() reads what the pipes hold and tells whether the
// program has ended, so the caller can wait on its own terms (the till's
// runner polls from the event loop).
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace vpos::platform::win {

// The environment block for CreateProcessW: `base` (as GetEnvironmentStringsW
// gives it: "NAME=value" entries, each zero-terminated, one more zero at the
// end) with each override replacing an entry of the same name (case
// insensitive) or added, the block sorted by name as Windows expects. Throws
// std::invalid_argument for a name that is empty or holds "=" or NUL, or a
// value holding NUL.
std::u16string environmentBlock(const char16_t* base,
                                const std::vector<std::pair<std::u16string, std::u16string>>& overrides);

class ChildProcess {
public:
    // Starts the program (found as CreateProcessW finds it: ".exe" added,
    // the system folders and PATH searched) without a window, standard input
    // from NUL, standard output and error into pipes. Throws
    // std::runtime_error with the Windows error code when it cannot start.
    ChildProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                 const std::vector<std::pair<std::u16string, std::u16string>>& environment);
    // A program still running is ended.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Takes what the pipes hold without blocking; true once the program has
    // ended and its output is read.
    bool poll();
    // Ends the program (exit code 1) and closes its pipes.
    void terminate();

    unsigned long exitCode() const { return m_exitCode; }
    const std::string& standardOutput() const { return m_out; }
    const std::string& standardError() const { return m_err; }

private:
    void closeHandles();

    HANDLE m_process = nullptr;
    HANDLE m_outRead = nullptr;
    HANDLE m_errRead = nullptr;
    unsigned long m_exitCode = 0;
    bool m_ended = false;
    std::string m_out;
    std::string m_err;
};

}  // namespace vpos::platform::win
