/*
 * Runs a child process with redirected output and collects that output without blocking. The
 * constructor prepares the command line, environment and pipes, then starts the program; the
 * caller repeats poll() until it returns true, and only then are the exit code and output
 * complete. Ending, whether by poll() or terminate(), sets one flag and closes the handles, after
 * which both calls do nothing more.
 */
#include "core/platform/windows_process_win.h"

#include "core/platform/windows_command_line.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

namespace vpos::platform::win {

namespace {

// Used for comparing names only; the entries themselves keep their case.
std::u16string upper(const std::u16string& text)
{
    std::u16string out = text;
    for (char16_t& c : out)
        c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    return out;
}

// The name of one "NAME=value" entry. Entries of the drives' current
// folders ("=C:=C:\\") start with "=": their name runs to the second "=".
std::u16string entryName(const std::u16string& entry)
{
    // Searching from index 1 skips a leading "=": "=C:=C:\\dir" gives "=C:", "PATH=x" gives
    // "PATH". Without a further "=" the whole entry is the name.
    const std::size_t equals = entry.find(u'=', 1);
    return entry.substr(0, equals);
}

void closeHandle(HANDLE& handle)
{
    if (handle) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

// Reads what `pipe` holds now, without blocking.
void drain(HANDLE pipe, std::string& into)
{
    if (!pipe)
        return;
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        // The peek also fails once the writing end is closed and the pipe is empty, which ends the
        // loop like an empty pipe. Reading no more than the available count keeps ReadFile from
        // waiting.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0)
            return;
        DWORD read = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &read, nullptr) || read == 0)
            return;
        into.append(buffer, read);
    }
}

std::runtime_error windowsError(const char* what)
{
    // Reads the thread's last error, so it must be called before any other API call can change it.
    return std::runtime_error(std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")");
}

}  // namespace

std::u16string environmentBlock(const char16_t* base,
                                const std::vector<std::pair<std::u16string, std::u16string>>& overrides)
{
    for (const auto& [name, value] : overrides) {
        if (name.empty() || name.find_first_of(std::u16string(u"=\0", 2)) != std::u16string::npos)
            throw std::invalid_argument("environment variable name is empty or holds '=' or NUL");
        if (value.find(u'\0') != std::u16string::npos)
            throw std::invalid_argument("environment variable value holds NUL");
    }
    std::vector<std::u16string> entries;
    // Each step skips the entry and its zero; the empty entry at the end stops the walk. A null
    // base contributes no entries.
    for (const char16_t* p = base; p && *p;) {
        std::u16string entry(p);
        p += entry.size() + 1;
        const std::u16string name = upper(entryName(entry));
        const bool replaced = std::any_of(overrides.begin(), overrides.end(),
                                          [&](const auto& o) { return upper(o.first) == name; });
        if (!replaced)
            entries.push_back(std::move(entry));
    }
    for (const auto& [name, value] : overrides)
        entries.push_back(name + u"=" + value);
    // Names are compared in upper case, as in the replacement above, and equal names keep their
    // order.
    std::stable_sort(entries.begin(), entries.end(), [](const std::u16string& a, const std::u16string& b) {
        return upper(entryName(a)) < upper(entryName(b));
    });

    std::u16string block;
    for (const std::u16string& entry : entries) {
        block += entry;
        block.push_back(u'\0');
    }
    block.push_back(u'\0');
    if (entries.empty())
        block.push_back(u'\0');   // an empty block still ends in two zeros
    return block;
}

ChildProcess::ChildProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                           const std::vector<std::pair<std::u16string, std::u16string>>& environment)
{
    // Checked and built before any handle is open, so a rejected argument leaves nothing to
    // release.
    std::u16string commandLine = buildCommandLine(program, arguments);

    LPWCH inherited = GetEnvironmentStringsW();
    std::u16string block;
    try {
        block = environmentBlock(reinterpret_cast<const char16_t*>(inherited), environment);
    } catch (...) {
        if (inherited)
            FreeEnvironmentStringsW(inherited);
        throw;
    }
    if (inherited)
        FreeEnvironmentStringsW(inherited);

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outWrite = nullptr;
    HANDLE errWrite = nullptr;
    HANDLE input = nullptr;
    auto closeChildEnds = [&] {
        closeHandle(outWrite);
        closeHandle(errWrite);
        closeHandle(input);
    };
    if (!CreatePipe(&m_outRead, &outWrite, &inheritable, 0) || !CreatePipe(&m_errRead, &errWrite, &inheritable, 0)) {
        // The error is captured first, because closing handles may overwrite the last error code.
        const std::runtime_error error = windowsError("CreatePipe failed");
        closeChildEnds();
        closeHandles();
        throw error;
    }
    // Only the child's ends are inherited.
    SetHandleInformation(m_outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(m_errRead, HANDLE_FLAG_INHERIT, 0);
    input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    // Null is what closeHandle treats as "nothing to close", while INVALID_HANDLE_VALUE would be
    // passed on to CloseHandle.
    if (input == INVALID_HANDLE_VALUE)
        input = nullptr;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the local string's own buffer.
    // Handle inheritance must be on for the child to receive the three standard handles.
    const BOOL started = CreateProcessW(nullptr, reinterpret_cast<LPWSTR>(commandLine.data()), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup,
                                        &info);
    // Built even after a successful start, since the code has to be read before the closing calls
    // below; it is thrown only when the start failed.
    const std::runtime_error failure = windowsError("cannot start the program");
    // The child holds its own copies now: once it ends, its pipes report the end.
    closeChildEnds();
    if (!started) {
        // The destructor does not run when a constructor throws, so the read ends are closed here.
        closeHandles();
        throw failure;
    }
    CloseHandle(info.hThread);
    m_process = info.hProcess;
}

ChildProcess::~ChildProcess()
{
    if (m_process && !m_ended)
        TerminateProcess(m_process, 1);
    closeHandles();
}

bool ChildProcess::poll()
{
    if (m_ended)
        return true;
    // Emptying the pipes on each poll matters: a child that fills a pipe blocks in its write and
    // would never end.
    drain(m_outRead, m_out);
    drain(m_errRead, m_err);
    if (WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0)
        return false;
    // Ended: what it wrote last is in the pipes already.
    drain(m_outRead, m_out);
    drain(m_errRead, m_err);
    DWORD code = 0;
    GetExitCodeProcess(m_process, &code);
    m_exitCode = code;
    m_ended = true;
    closeHandles();
    return true;
}

void ChildProcess::terminate()
{
    if (m_ended)
        return;
    if (m_process) {
        TerminateProcess(m_process, 1);
        // TerminateProcess only starts the ending, so up to one second is allowed for it to
        // finish.
        WaitForSingleObject(m_process, 1000);
    }
    // Set here rather than queried. Output drained by earlier polls stays readable; whatever the
    // pipes still hold is dropped.
    m_exitCode = 1;
    m_ended = true;
    closeHandles();
}

void ChildProcess::closeHandles()
{
    closeHandle(m_outRead);
    closeHandle(m_errRead);
    closeHandle(m_process);
}

}  // namespace vpos::platform::win
