#pragma once
// Turns any failure into what the user reads: a German title and message,
// an icon, a colour and whether trying again may help.
#include "core/error/app_exception.h"

#include <QColor>
#include <QString>

#include <exception>

namespace vpos {

struct ErrorInfo {
    QString title;
    QString message;
    QString icon;  // Material icon name
    QColor color;
    bool isRetryable = false;
};

namespace errorcolors {
inline const QColor orange{0xFF, 0x98, 0x00};
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor grey{0x9E, 0x9E, 0x9E};
}  // namespace errorcolors

class ErrorHandler {
public:
    ErrorHandler() = delete;
    // Any failure, none included; never throws.
    static ErrorInfo handleError(const std::exception_ptr& error) noexcept;
    static ErrorInfo handleError(const std::exception& error) noexcept;
    static ErrorInfo handleError(const AppException& error) noexcept;

    // The German text of a failure for a line on screen: the mapping's
    // message, or a German sentence where the mapping keeps the failure's own
    // (technical) text. The technical form goes to the log (errorText()),
    // never to the screen.
    static QString userMessage(const std::exception_ptr& error) noexcept;
    static QString userMessage(const AppException& error) noexcept;
};

}  // namespace vpos
