#pragma once
// The native payment bridges (Viva's terminal app, the SumUp payment
// software) are not part of the till: they are reached through small
// interfaces whose desktop implementations say "not present". Both report
// the same two kinds of failure.
#include <QString>

#include <optional>
#include <stdexcept>

namespace vpos {

// No native side is present to take the call (always on the desktop).
class MissingPluginError : public std::runtime_error {
public:
    explicit MissingPluginError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// The native side answered with an error: a code and, perhaps, a message.
class PlatformBridgeError : public std::runtime_error {
public:
    PlatformBridgeError(QString code, std::optional<QString> message)
        : std::runtime_error((code + (message ? QStringLiteral(": ") + *message : QString())).toStdString()),
          m_code(std::move(code)), m_message(std::move(message))
    {
    }
    const QString& code() const { return m_code; }
    const std::optional<QString>& message() const { return m_message; }

private:
    QString m_code;
    std::optional<QString> m_message;
};

// The operating system's name as the bridges call it: "windows", "linux", "macos".
QString operatingSystemName();

}  // namespace vpos
