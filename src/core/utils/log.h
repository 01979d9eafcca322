#pragma once
#include <QString>

#include <functional>

namespace vpos {

// Console lines as the till writes them: "[Component] message", start-up lines
// "[Main] ...", router lines "ROUTER: ...". No levels, no time stamps, nothing
// added to the line. Never pass a secret (access token, password, PIN) in here.
void logLine(const QString& line);

// "[component] message"
void log(const char* component, const QString& message);

// Tests capture what would be written; pass nullptr to restore the console.
using LogSink = std::function<void(const QString& line)>;
void setLogSink(LogSink sink);

}  // namespace vpos
