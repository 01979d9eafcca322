// Console test of the till's Windows layer, cross-compiled with mingw-w64 and
// run under Wine (or on Windows): command-line quoting read back by Windows
// itself, the job's temporary files, and the RAW spooler job, step by step
// against a table of fake entry points and once against the real spooler.
// Plain C++: prints "N passed, N failed" and exits non-zero on a failure.
// Winsock before anything that brings windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "core/platform/job_temp_file.h"
#include "core/platform/socket_queue.h"
#include "core/platform/windows_command_line.h"
#include "core/platform/windows_process_win.h"
#include "core/platform/windows_spooler_win.h"

#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace vpos::platform;

namespace {

// Both counters are shared by every test below; main prints them and derives the exit code from
// g_failed.
int g_passed = 0;
int g_failed = 0;

// A failed check is counted and printed but does not stop the run, so a caller must return or
// guard by itself before using a result that failed.
void check(bool ok, const char* what)
{
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAIL: %s\n", what);
    }
}

// --- quoting: CommandLineToArgvW reads back exactly the arguments given -----

void quotingRoundTrips()
{
    // Each entry strains one quoting rule: an empty argument needs quotes to exist at all,
    // backslashes before a double quote must be doubled, and so must a trailing backslash once a
    // blank forces quotes ("C:\a b\"), while "C:\a\b\" needs no quotes. The rest are shell
    // characters, a tab and a non-ASCII letter.
    const std::vector<std::u16string> args{u"-NoProfile", u"", u"a b", u"Kasse 'Theke'", u"say \"hi\"", u"a\\\\\"b",
                                           u"C:\\a b\\", u"C:\\a\\b\\", u"$(calc) & del ; `x`", u"\t", u"K\u00fcche"};
    const std::u16string line = win::buildCommandLine(u"C:\\Program Files\\x.exe", args);
    int count = 0;
    // The cast works because wchar_t is a 16-bit UTF-16 unit on Windows, like char16_t.
    LPWSTR* argv = CommandLineToArgvW(reinterpret_cast<LPCWSTR>(line.c_str()), &count);
    check(argv != nullptr, "CommandLineToArgvW parses the line");
    if (!argv)
        return;
    check(count == int(args.size()) + 1, "one argument each");
    check(std::wstring(argv[0]) == L"C:\\Program Files\\x.exe", "program read back");
    // argv[0] is the program, so argv[i] pairs with args[i - 1]. The double bound keeps both lists
    // in range even when the count check has failed.
    for (int i = 1; i < count && i <= int(args.size()); ++i) {
        const std::u16string got(reinterpret_cast<const char16_t*>(argv[i]));
        if (got != args[size_t(i - 1)])
            std::printf("  argument %d differs\n", i);
        check(got == args[size_t(i - 1)], "argument read back unchanged");
    }
    // CommandLineToArgvW returns the pointers and strings as one block, released by a single
    // LocalFree.
    LocalFree(argv);
}

// --- temporary files --------------------------------------------------------

void tempFiles()
{
    // The paths are declared outside the block so that they can still be checked after the two
    // file objects are gone.
    std::filesystem::path a;
    std::filesystem::path b;
    {
        // Both objects are alive together, so the second file cannot take over a name freed by the
        // first.
        JobTempFile first = JobTempFile::write("\x1B\x40", 2);
        JobTempFile second = JobTempFile::write("\x1B\x40", 2);
        a = first.path();
        b = second.path();
        check(a != b, "two jobs in one millisecond get two files");
        check(std::filesystem::file_size(a) == 2, "bytes written");
        check(a.filename().string().rfind("vaskorine_print_", 0) == 0, "name prefix");
    }
    // Leaving the block destroyed both objects, and the files must have been removed with them.
    check(!std::filesystem::exists(a) && !std::filesystem::exists(b), "files removed");
}

// --- the spooler job against fake entry points --------------------------------

struct Script {
    // The defaults describe a job that goes well; each case changes one field to make one step go
    // wrong.
    bool open = true, start = true, write = true;
    DWORD writtenShort = 0;   // > 0: only this many bytes taken
    // Each fake appends its name and a semicolon, so a single string comparison proves which steps
    // ran and in what order.
    std::string calls;
};
// Global because the entry points are plain function pointers with no room for a context argument.
Script g_script;
// A recognisable value that is only compared, never used as a real handle.
HANDLE const kHandle = reinterpret_cast<HANDLE>(0x42);

// Succeeds only for the exact queue name and without printer defaults, so a name altered on its
// way here shows up as a failed open.
BOOL WINAPI fakeOpen(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults)
{
    g_script.calls += "open;";
    if (!g_script.open || defaults)
        return FALSE;
    *handle = kHandle;
    return std::wstring(name) == L"Kasse 'A'";
}
// A wrong handle is logged as "close?;", which makes the comparison of the call string fail.
BOOL WINAPI fakeClose(HANDLE h)
{
    g_script.calls += h == kHandle ? "close;" : "close?;";
    return TRUE;
}
// Returns a job number, where 0 means failure as with StartDocPrinterW. The level is tested first
// because only level 1 makes the info pointer a DOC_INFO_1W whose strings may be read.
DWORD WINAPI fakeStart(HANDLE, DWORD level, LPBYTE info)
{
    g_script.calls += "start;";
    const auto* doc = reinterpret_cast<DOC_INFO_1W*>(info);
    const bool good = level == 1 && std::wstring(doc->pDatatype) == L"RAW" && doc->pOutputFile == nullptr &&
                      std::wstring(doc->pDocName) == L"Vaskorine ESC/POS Receipt";
    return g_script.start && good ? 7 : 0;
}
BOOL WINAPI fakeEnd(HANDLE)
{
    g_script.calls += "end;";
    return TRUE;
}
// The count is set even when the call reports failure; writtenShort = 0 means that the full length
// is taken.
BOOL WINAPI fakeWrite(HANDLE, LPVOID, DWORD length, LPDWORD written)
{
    g_script.calls += "write;";
    *written = g_script.writtenShort ? g_script.writtenShort : length;
    return g_script.write;
}
// A fixed value, so the test can tell that the error was read through the table and not from the
// system.
DWORD WINAPI fakeLastError() { return 1801; }

RawPrintResult runScripted(Script script)
{
    g_script = std::move(script);
    win::SpoolerApi api{fakeOpen, fakeClose, fakeStart, fakeEnd, fakeWrite, fakeLastError};
    const unsigned char bytes[] = {0x1B, 0x70, 0x00, 0x19, 0xFA};
    return win::printRaw(api, u"Kasse 'A'", u"Vaskorine ESC/POS Receipt", bytes, sizeof bytes);
}

// The cases show that only completed steps are undone: a refused open closes nothing, a refused
// start closes the printer without ending a document, and a refused write does both.
void spoolerSteps()
{
    using F = RawPrintResult::Failure;
    RawPrintResult r = runScripted({});
    check(r.accepted() && r.written == 5, "accepted job");
    check(g_script.calls == "open;start;write;end;close;", "order of a good job");

    r = runScripted({.open = false});
    check(r.failure == F::openPrinter && r.lastError == 1801 && g_script.calls == "open;", "open refused");

    r = runScripted({.start = false});
    check(r.failure == F::startDoc && g_script.calls == "open;start;close;", "start refused: printer closed");

    r = runScripted({.write = false});
    check(r.failure == F::writePrinter && g_script.calls == "open;start;write;end;close;", "write refused: ended, closed");

    // The write call itself reports success here but takes 3 of 5 bytes, so acceptance has to
    // depend on the count too.
    r = runScripted({.writtenShort = 3});
    check(!r.accepted() && r.written == 3 && g_script.calls == "open;start;write;end;close;", "short write is no success");
}

// --- child processes: exact arguments and environment, output, exit code ----

std::string utf8(const wchar_t* text)
{
    // With length -1 the size includes the final null: "Küche" gives 7, for a string of 6 bytes.
    // The second call's null lands on the string's own terminator. A size of 1 (empty text) or 0
    // (failure) gives an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size - 1 : 0), '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// The child's side (this program started with "--echo"): each argument on a
// line of its own, then the queue name from the environment, on standard
// output; "stderr" on standard error; exit code 7.
int echoChild()
{
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    // Starts at 2 to skip the program and the "--echo" switch.
    for (int i = 2; i < count; ++i)
        std::printf("[%s]\n", utf8(argv[i]).c_str());
    // Starts out empty, so an unset variable prints as "env[]".
    wchar_t name[256] = L"";
    GetEnvironmentVariableW(L"VASKORINE_PRINTER_NAME", name, 256);
    std::printf("env[%s]\n", utf8(name).c_str());
    std::fprintf(stderr, "stderr");
    LocalFree(argv);
    // Differs from the 0 and 1 that main returns for a test run, so the parent can tell that the
    // echo branch ran.
    return 7;
}

// A null module handle means the running executable, which lets the test start itself as its own
// child.
std::u16string selfPath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::u16string(reinterpret_cast<const char16_t*>(path));
}

void childProcesses()
{
    // The same awkward text travels both as an argument and as an environment value, so one string
    // tests both routes.
    const std::u16string name = u"Kasse 'A' $(calc) & del ; `x` \"q\" K\u00fcche";
    win::ChildProcess child(selfPath(), {u"--echo", u"a b", u"", name, u"C:\\tmp dir\\"},
                            {{u"VASKORINE_PRINTER_NAME", name}, {u"PATH", u"C:\\nowhere"}});
    // Polls every 10 ms, up to 1000 times, so a hanging child holds the test for about ten seconds
    // at most.
    for (int i = 0; i < 1000 && !child.poll(); ++i)
        Sleep(10);
    check(child.poll(), "child ended");
    check(child.exitCode() == 7, "child's exit code");
    // The literal is split because a hex escape takes every hex digit that follows: the "c" of
    // "che" would be read as part of \xbc.
    const std::string n = "Kasse 'A' $(calc) & del ; `x` \"q\" K\xc3\xbc" "che";
    const std::string expected = "[a b]\n[]\n[" + n + "]\n[C:\\tmp dir\\]\nenv[" + n + "]\n";
    std::string out = child.standardOutput();
    // The child's text-mode output turns each newline into CR LF, so the CRs are dropped before
    // comparing.
    for (std::size_t at; (at = out.find('\r')) != std::string::npos;)
        out.erase(at, 1);
    if (out != expected)
        std::printf("  child wrote: %s\n", out.c_str());
    check(out == expected, "arguments and environment arrive unchanged");
    check(child.standardError() == "stderr", "standard error apart");

    bool threw = false;
    try {
        win::ChildProcess missing(u"vaskorine-no-such-program", {}, {});
    } catch (const std::runtime_error&) {
        threw = true;
    }
    check(threw, "a program that cannot start throws");
}

void environmentBlocks()
{
    // An environment block is a run of null-terminated NAME=value entries closed by one more null.
    // The first entry's name itself begins with '=', as Windows stores a drive's current
    // directory, and it must survive the merge.
    const char16_t base[] = u"=C:=C:\\\0Path=C:\\w\0b=2\0A=1\0\0";
    const std::u16string block = win::environmentBlock(base, {{u"PATH", u"x"}, {u"C", u"3"}});
    // The length is given because the text holds nulls: 8 + 4 + 4 + 4 + 7 units for the entries
    // and 1 for the end make 28. "b" stands between "A" and "C" because sorting ignores case.
    const std::u16string expected(u"=C:=C:\\\0A=1\0b=2\0C=3\0PATH=x\0\0", 28);
    check(block == expected, "override replaces by name in any case; block sorted");
    bool threw = false;
    try {
        // Such an entry would become "A=B=1" and be read back as A with the value "B=1".
        win::environmentBlock(base, {{u"A=B", u"1"}});
    } catch (const std::invalid_argument&) {
        threw = true;
    }
    check(threw, "a name with '=' is refused");
}

// --- the port copy: cmd copies byte for byte, whatever the path holds ---------

std::string readAll(const std::filesystem::path& path)
{
    std::string bytes;
    // A file that cannot be opened gives an empty string, so a copy that produced nothing compares
    // as different from the job.
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

void portCopy()
{
    // Folder names as a profile or temp folder may have them: cmd's
    // separators and escapes, a comma that would make "md,canary" a second
    // command, percent signs around a variable that exists, blanks.
    const std::vector<std::u16string> folders{u"Huber&Co", u"Huber&md,canary&Co", u"a^b (c) 100%PATH%x!y",
                                              u"Max Huber & Co", u"K\u00fcche;=+[]"};
    const std::filesystem::path root = std::filesystem::temp_directory_path() / L"vaskorine port copy";
    // Clears what an earlier, interrupted run may have left, so a port file found later was
    // written by this run.
    std::filesystem::remove_all(root);
    // Holds what a text copy would damage: 0x1A, which cmd takes as end of file in text mode, a
    // zero byte and a CR LF. The explicit length of 20 keeps the bytes after the zero.
    const std::string bytes("\x1B\x40Gulasch\x1A\x00\r\nEnde\x1D\x56\x30", 20);
    for (const std::u16string& folder : folders) {
        const std::filesystem::path dir = root / std::wstring(folder.begin(), folder.end());
        std::filesystem::create_directories(dir);
        const std::filesystem::path job = dir / L"vaskorine_print_1.bin";
        const std::filesystem::path port = dir / L"USB001";   // stands in for the port
        if (FILE* f = _wfopen(job.c_str(), L"wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        const std::u16string jobText(reinterpret_cast<const char16_t*>(job.c_str()));
        const std::u16string portText(reinterpret_cast<const char16_t*>(port.c_str()));
        const win::CmdInvocation copy = win::binaryCopyInvocation(jobText, portText);
        // The invocation's arguments and environment belong together, so both are passed on to
        // cmd.
        win::ChildProcess child(u"cmd", copy.arguments, copy.environment);
        for (int i = 0; i < 1000 && !child.poll(); ++i)
            Sleep(10);
        if (child.exitCode() != 0 || readAll(port) != bytes)
            std::printf("  folder %ls: exit %lu, out %s, err %s\n", reinterpret_cast<const wchar_t*>(folder.c_str()),
                        child.exitCode(), child.standardOutput().c_str(), child.standardError().c_str());
        check(child.exitCode() == 0, "copy ends well");
        check(readAll(port) == bytes, "port gets every byte unchanged");
    }
    // A folder made by a stray "md" would land in the current directory of the shell, so the
    // test's own working directory is checked as well as the root.
    check(!std::filesystem::exists(L"canary") && !std::filesystem::exists(root / L"canary"),
          "nothing in a path ran as a command");
    std::filesystem::remove_all(root);

    bool threw = false;
    try {
        // A double quote would end the quoting around a path, and Windows file names cannot
        // contain one, so refusing it loses no real path.
        win::binaryCopyInvocation(u"C:\\a\"b", u"USB001");
    } catch (const std::invalid_argument&) {
        threw = true;
    }
    check(threw, "a value with a double quote is refused");
}

// --- a printer connection's unacknowledged bytes ------------------------------

void socketQueue()
{
    WSADATA wsa;
    // Without Winsock no socket call can work, so the failure is counted and the test ends with
    // nothing to clean up.
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        check(false, "winsock starts");
        return;
    }
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Zero-initialised, so the port stays 0 and bind picks a free one; getsockname then writes the
    // chosen port back into this structure for connect to use.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // One thread can play both ends, because the system completes the connection in the listener's
    // backlog before accept is called.
    check(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "loopback connection");
    SOCKET printer = accept(listener, nullptr, nullptr);
    const char job[100] = {0x1B, 0x40};
    check(send(client, job, sizeof job, 0) == int(sizeof job), "job sent");
    // Gives the loopback connection time to acknowledge, though the check below accepts any count
    // from 0 to 100.
    Sleep(100);
    // Windows 10 counts; older systems and Wine cannot tell. Either way no
    // more than was written is ever open.
    const std::optional<long long> open = unacknowledgedBytes(std::intptr_t(client), sizeof job);
    std::printf("  unacknowledged bytes: %s\n", open ? std::to_string(*open).c_str() : "unknown");
    check(!open || (*open >= 0 && *open <= static_cast<long long>(sizeof job)), "open bytes within the job");
    check(!unacknowledgedBytes(std::intptr_t(INVALID_SOCKET), 1), "no socket: unknown");
    closesocket(printer);
    closesocket(client);
    closesocket(listener);
    WSACleanup();
}

// --- the real spooler: an unknown queue is refused, nothing crashes -------------

void realSpooler()
{
    // Uses the system's own entry points in place of the fakes, with a queue name expected not to
    // exist, so the job ends at the open step and prints nothing.
    win::WinspoolRawSpooler spooler;
    const unsigned char bytes[] = {0x1B, 0x40};
    const RawPrintResult r = spooler.printRaw(u"Vaskorine gibt es nicht", u"Vaskorine ESC/POS Receipt", bytes, 2);
    std::printf("  real spooler: failure %d, error %lu %s\n", int(r.failure), r.lastError, r.error.c_str());
    check(r.failure == RawPrintResult::Failure::openPrinter, "unknown queue refused by OpenPrinterW");
    check(r.lastError != 0, "with an error code");
}

}  // namespace

int main()
{
    {
        // The child role is decided before any test runs; otherwise each child would run the tests
        // itself and start another child without end.
        int count = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
        const bool child = count > 1 && std::wstring(argv[1]) == L"--echo";
        LocalFree(argv);
        if (child)
            return echoChild();
    }
    quotingRoundTrips();
    environmentBlocks();
    childProcesses();
    tempFiles();
    spoolerSteps();
    portCopy();
    socketQueue();
    realSpooler();
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
