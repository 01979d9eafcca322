#include "core/utils/log.h"

#include <cstdio>

namespace vpos {
namespace {
LogSink& sink()
{
    static LogSink s;
    return s;
}
}  // namespace

void logLine(const QString& line)
{
    if (const auto& s = sink()) {
        s(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

void log(const char* component, const QString& message)
{
    logLine(QLatin1Char('[') + QLatin1String(component) + QLatin1String("] ") + message);
}

void setLogSink(LogSink s)
{
    sink() = std::move(s);
}

}  // namespace vpos
