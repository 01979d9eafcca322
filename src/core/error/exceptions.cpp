#include "core/error/exceptions.h"

#include "core/json/json.h"
#include "core/network/api_error.h"

namespace vpos {

ServiceException::ServiceException(const QString& message)
    : std::runtime_error(("Exception: " + message).toStdString()), m_message(message)
{
}

SocketException::SocketException(const QString& message)
    : std::runtime_error(("SocketException: " + message).toStdString()), m_message(message)
{
}

TimeoutException::TimeoutException(const QString& message)
    : std::runtime_error(("TimeoutException: " + message).toStdString()), m_message(message)
{
}

QString errorText(const std::exception& error)
{
    if (const auto* format = dynamic_cast<const json::FormatError*>(&error))
        return QStringLiteral("FormatException: ") + format->message();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

}  // namespace vpos
