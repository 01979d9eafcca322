#pragma once
// The common base of the till's own failures.
#include <QString>

#include <stdexcept>
#include <utility>

namespace vpos {

// Every failure the till raises itself derives from this.
//
// message(): the failure in its own words, as the error mapping and the
// screens that show a failure's own German text read it.
// what() / toText(): the technical text form for the log ("Exception: …",
// "ApiError [bad response]: …"); the message itself unless a type adds more.
//
// Catch AppException where any of the till's failures is meant;
// std::exception only where failures of the libraries are meant as well.
class AppException : public std::runtime_error {
public:
    const QString& message() const noexcept { return m_message; }
    // The text form of the failure for the log.
    virtual QString toText() const { return QString::fromUtf8(what()); }

protected:
    explicit AppException(const QString& message) : AppException(message, message) {}
    AppException(QString message, const QString& text)
        : std::runtime_error(text.toStdString()), m_message(std::move(message))
    {
    }

private:
    QString m_message;
};

}  // namespace vpos
