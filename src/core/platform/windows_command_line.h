#pragma once
// Command lines for Windows processes, built from an exact argument list.
// Windows hands a child one string; the child's C runtime (and
// CommandLineToArgvW) splits it back into arguments. These functions quote
// so that the child reads back exactly the arguments given: a queue name
// with blanks, quotes or backslashes stays one argument, unchanged.
//
// Plain C++ without Windows or Qt headers: the Windows process layer uses it,
// and it is tested on every platform.
#include <string>
#include <utility>
#include <vector>

namespace vpos::platform::win {

// One argument as the C runtime reads it back: unchanged when it is not empty
// and holds no blank, tab, line break or double quote; otherwise in double
// quotes, with each quote escaped and the backslashes before a quote (or
// before the closing quote) doubled. Throws std::invalid_argument for a NUL
// character, which no command line can carry.
std::u16string quoteArgument(const std::u16string& argument);

// The program (always quoted: it is read up to the next quote, without
// escapes) and the quoted arguments, separated by one blank. Throws
// std::invalid_argument for an empty program or one holding a double quote
// or NUL, and for an argument holding NUL.
std::u16string buildCommandLine(const std::u16string& program, const std::vector<std::u16string>& arguments);

// The command interpreter does not read its command line by the C runtime's
// rules: outside double quotes & | < > ^ ( ) split or redirect the command,
// and %NAME% is expanded even inside them. So a path never enters cmd's
// command text: each value travels in an environment variable, already in
// double quotes, and the command names it as !NAME!, which cmd expands only
// after it has split the line (delayed expansion, /v:on) and never reads
// again. /d keeps the AutoRun commands of the registry out.
struct CmdInvocation {
    std::vector<std::u16string> arguments;   // for cmd, each free of blanks and quotes
    std::vector<std::pair<std::u16string, std::u16string>> environment;
};

// `copy /b <file> <port>` with both taken literally. Throws
// std::invalid_argument for a value that is empty or holds a double quote or
// NUL (no Windows path or port name does).
CmdInvocation binaryCopyInvocation(const std::u16string& file, const std::u16string& port);

}  // namespace vpos::platform::win
