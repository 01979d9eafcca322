#pragma once
// The failures that services raise besides the HTTP client's own error.
#include "core/error/app_exception.h"

#include <QString>

#include <exception>

namespace vpos {

// The general failure of a service: a refused request or an unexpected
// answer. Its text form, which screens show after their German prefix, is
// "Exception: " followed by the message.
class ServiceException : public AppException {
public:
    explicit ServiceException(const QString& message);
};

// A connection of the plain HTTP client failed (refused, host unknown,
// network down, closed in the middle of an answer).
class SocketException : public AppException {
public:
    explicit SocketException(const QString& message);
};

// A request of the plain HTTP client did not finish within the time its
// service allows.
class TimeoutException : public AppException {
public:
    explicit TimeoutException(const QString& message);
};

// The text form of any failure, as screens show it behind their prefix.
QString errorText(const std::exception_ptr& error);
QString errorText(const std::exception& error);

// The type of the failure ("vpos::ApiError"): what the log has in place of a stack trace.
QString exceptionTypeName(const std::exception_ptr& error);

}  // namespace vpos
