/*
 * Turns exact argument lists into text that survives Windows command line splitting. Ordinary
 * programs get one string, quoted by the C runtime's rules; a copy through cmd gets fixed
 * arguments, with its two paths moved into environment variables.
 */
#include "core/platform/windows_command_line.h"

#include <stdexcept>

namespace vpos::platform::win {

namespace {

bool needsQuotes(const std::u16string& argument)
{
    return argument.empty() || argument.find_first_of(u" \t\n\v\"") != std::u16string::npos;
}

}  // namespace

std::u16string quoteArgument(const std::u16string& argument)
{
    if (argument.find(u'\0') != std::u16string::npos)
        throw std::invalid_argument("argument holds a NUL character");
    if (!needsQuotes(argument))
        return argument;

    std::u16string quoted(1, u'"');
    // Length of the current run of backslashes, held back until the next character shows whether
    // they are literal. For a\"b the run is 1 at the quote, so three backslashes and the quote are
    // written; for a blank-holding path ending in one backslash, two are written before the
    // closing quote.
    std::size_t backslashes = 0;
    for (const char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Backslashes before a quote are escapes: double them, then escape the quote.
            quoted.append(backslashes * 2 + 1, u'\\');
            quoted.push_back(u'"');
        } else {
            quoted.append(backslashes, u'\\');
            quoted.push_back(c);
        }
        backslashes = 0;
    }
    // The closing quote must not be escaped by trailing backslashes.
    quoted.append(backslashes * 2, u'\\');
    quoted.push_back(u'"');
    return quoted;
}

std::u16string buildCommandLine(const std::u16string& program, const std::vector<std::u16string>& arguments)
{
    // The explicit length 2 keeps the NUL in the search set; built from the bare literal, the
    // string would end before it.
    if (program.empty() || program.find_first_of(std::u16string(u"\"\0", 2)) != std::u16string::npos)
        throw std::invalid_argument("program name is empty or holds a double quote or NUL");
    std::u16string line = u"\"" + program + u"\"";
    for (const std::u16string& argument : arguments) {
        line.push_back(u' ');
        line += quoteArgument(argument);
    }
    return line;
}

CmdInvocation binaryCopyInvocation(const std::u16string& file, const std::u16string& port)
{
    const auto quoted = [](const std::u16string& value) {
        if (value.empty() || value.find_first_of(std::u16string(u"\"\0", 2)) != std::u16string::npos)
            throw std::invalid_argument("value cannot be passed to cmd literally");
        return u"\"" + value + u"\"";
    };
    // The names between the exclamation marks must match the environment keys below exactly.
    return CmdInvocation{
        .arguments = {u"/d", u"/v:on", u"/c", u"copy", u"/b", u"!VASKORINE_COPY_FROM!", u"!VASKORINE_COPY_TO!"},
        .environment = {{u"VASKORINE_COPY_FROM", quoted(file)}, {u"VASKORINE_COPY_TO", quoted(port)}},
    };
}

}  // namespace vpos::platform::win
