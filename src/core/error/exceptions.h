#pragma once
// The failures that services raise besides the HTTP client's own error.
#include <QString>

#include <exception>
#include <stdexcept>

namespace vpos {

// The general failure of a service: a refused request or an unexpected
// answer. Its text form, which screens show after their German prefix, is
// "Exception: " followed by the message.
class ServiceException : public std::runtime_error {
public:
    explicit ServiceException(const QString& message);
    const QString& message() const { return m_message; }
    QString toText() const { return QStringLiteral("Exception: ") + m_message; }

private:
    QString m_message;
};

// A connection of the plain HTTP client failed (refused, host unknown,
// network down, closed in the middle of an answer).
class SocketException : public std::runtime_error {
public:
    explicit SocketException(const QString& message);
    const QString& message() const { return m_message; }
    QString toText() const { return QStringLiteral("SocketException: ") + m_message; }

private:
    QString m_message;
};

// A request of the plain HTTP client did not finish within the time its
// service allows.
class TimeoutException : public std::runtime_error {
public:
    explicit TimeoutException(const QString& message);
    const QString& message() const { return m_message; }
    QString toText() const { return QStringLiteral("TimeoutException: ") + m_message; }

private:
    QString m_message;
};

// The text form of any failure, as screens show it behind their prefix.
QString errorText(const std::exception_ptr& error);
QString errorText(const std::exception& error);

// The type of the failure ("vpos::ApiError"): what the log has in place of a stack trace.
QString exceptionTypeName(const std::exception_ptr& error);

}  // namespace vpos
