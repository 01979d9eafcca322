/*
 * Gives failures their log text and their type name. The constructors hand AppException the bare
 * message and a prefixed text, so message() suits the screen and what() the log. The functions
 * that take an exception_ptr rethrow it to look inside and answer "null" for an empty one.
 */
#include "core/error/exceptions.h"

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vpos {

// With the message "x", message() gives "x" and what() gives "Exception: x".
ServiceException::ServiceException(const QString& message)
    : AppException(message, QStringLiteral("Exception: ") + message)
{
}

SocketException::SocketException(const QString& message)
    : AppException(message, QStringLiteral("SocketException: ") + message)
{
}

TimeoutException::TimeoutException(const QString& message)
    : AppException(message, QStringLiteral("TimeoutException: ") + message)
{
}

QString errorText(const std::exception& error)
{
    // toText() is virtual, so a type that adds more than what() is logged in its own form.
    if (const auto* own = dynamic_cast<const AppException*>(&error))
        return own->toText();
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

QString exceptionTypeName(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (...) {
#if defined(__GNUC__)
        // Asks the runtime for the type being handled, which works only inside a handler but also
        // covers thrown values that are no std::exception, such as an int.
        if (const std::type_info* type = abi::__cxa_current_exception_type()) {
            int status = 0;
            // __cxa_demangle allocates its result with malloc, so it must be released with free.
            // When it fails, the mangled name is given instead.
            std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                       std::free);
            return QString::fromUtf8(status == 0 && name ? name.get() : type->name());
        }
#endif
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // typeid on the reference gives the thrown type and not std::exception, in whatever
        // spelling the compiler uses.
        return QString::fromUtf8(typeid(e).name());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

}  // namespace vpos
