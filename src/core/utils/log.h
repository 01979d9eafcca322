#pragma once
#include <QString>

#include <functional>

namespace vpos {

// Console lines as the till writes them: "[Component] message", start-up lines
// "[Main] ...", router lines "ROUTER: ...". No levels, no time stamps, nothing
// added to the line. Never pass a secret (access token, password, PIN) in here.
void logLine(const QString& line);

// "[component] message"
void log(const char* component, const QString& message);

// The log of one component. Declare one per component, next to its code,
// instead of a small helper in every file:
//
//     namespace { constexpr LogCategory lcCart("CartService"); }
//     lcCart(QStringLiteral("✅ Cart saved"));      // "[CartService] ✅ Cart saved"
class LogCategory {
public:
    constexpr explicit LogCategory(const char* component) : m_component(component) {}
    void operator()(const QString& message) const { log(m_component, message); }
    const char* component() const { return m_component; }

private:
    const char* m_component;
};

// What a log line shows of an answer or a request body: at most `maxChars`
// characters, the rest left out with a note of the full length, and control
// characters written as escapes ("\n", "\u001B"), so a body can neither
// flood the log nor forge lines of its own.
inline constexpr qsizetype kLogExcerptChars = 500;
QString logExcerpt(QStringView text, qsizetype maxChars = kLogExcerptChars);
QString logExcerpt(const QByteArray& utf8, qsizetype maxChars = kLogExcerptChars);

// Tests capture what would be written; pass nullptr to restore the console.
using LogSink = std::function<void(const QString& line)>;
void setLogSink(LogSink sink);

}  // namespace vpos
