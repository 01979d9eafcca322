#include "core/platform/windows_process_runner_win.h"

#include "core/platform/platform.h"
#include "core/platform/windows_process_win.h"

#include <chrono>
#include <memory>
#include <stdexcept>

namespace vpos::platform {

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};
// Discovery and the port copy end within seconds; a program that hangs is
// ended rather than holding its caller forever.
constexpr std::chrono::seconds kLimit{60};

// PowerShell answers in UTF-8 (the till asks it to); a program that writes
// UTF-16 marks it with a byte order mark.
QString decode(const std::string& bytes)
{
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2), qsizetype((bytes.size() - 2) / 2));
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace

QCoro::Task<ProcessResult> WindowsProcessRunner::run(QString program, QStringList arguments,
                                                     QHash<QString, QString> environment)
{
    std::vector<std::u16string> args;
    for (const QString& a : arguments)
        args.push_back(a.toStdU16String());
    std::vector<std::pair<std::u16string, std::u16string>> env;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.emplace_back(it.key().toStdU16String(), it.value().toStdU16String());

    auto child = std::make_shared<win::ChildProcess>(program.toStdU16String(), args, env);
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!child->poll()) {
        if (std::chrono::steady_clock::now() > deadline) {
            child->terminate();
            throw std::runtime_error(program.toStdString() + " did not end within 60 s");
        }
        co_await clock().delay(kPollInterval);
    }
    co_return ProcessResult{int(child->exitCode()), decode(child->standardOutput()), decode(child->standardError())};
}

}  // namespace vpos::platform
