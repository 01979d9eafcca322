#pragma once
// The native payment bridges (Viva's terminal app, the SumUp payment
// software) are not part of the till: they are reached through small
// interfaces whose desktop implementations say "not present". Both report
// the same two kinds of failure.
#include "core/error/app_exception.h"

#include <QString>

#include <optional>

namespace vpos {

// No native side is present to take the call (always on the desktop).
class MissingPluginError : public AppException {
public:
    explicit MissingPluginError(const QString& what) : AppException(what) {}
};

// The native side answered with an error: a code and, perhaps, the native
// side's own message. message() and what() are "<code>: <native message>".
class PlatformBridgeError : public AppException {
public:
    PlatformBridgeError(QString code, std::optional<QString> nativeMessage)
        : AppException(code + (nativeMessage ? QStringLiteral(": ") + *nativeMessage : QString())),
          m_code(std::move(code)), m_nativeMessage(std::move(nativeMessage))
    {
    }
    const QString& code() const { return m_code; }
    const std::optional<QString>& nativeMessage() const { return m_nativeMessage; }

private:
    QString m_code;
    std::optional<QString> m_nativeMessage;
};

// The operating system's name as the bridges call it: "windows", "linux", "macos".
QString operatingSystemName();

}  // namespace vpos
