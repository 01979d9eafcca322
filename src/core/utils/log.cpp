/*
 * Sends log lines to one process-wide sink, or to stderr as UTF-8 while none is set. log() puts
 * the component in front and passes on to logLine(). Both logExcerpt() overloads share one routine
 * that escapes and cuts the text.
 */
#include "core/utils/log.h"

#include <cstdio>

namespace vpos {
namespace {
LogSink& sink()
{
    // Built on first use, so logging during static initialisation does not depend on the order of
    // source files.
    static LogSink s;
    return s;
}
}  // namespace

void logLine(const QString& line)
{
    if (const auto& s = sink()) {
        s(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

void log(const char* component, const QString& message)
{
    logLine(QLatin1Char('[') + QLatin1String(component) + QLatin1String("] ") + message);
}

namespace {

// Escapes and cuts `text`; `total` names the whole length when it is cut.
QString excerpt(QStringView text, qsizetype maxChars, bool cutBefore, const QString& total)
{
    QString out;
    out.reserve(std::min(text.size(), maxChars) + 32);
    qsizetype i = 0;
    // The limit counts the output, escapes included; an escape begun one short of it overruns it
    // by five characters.
    for (; i < text.size() && out.size() < maxChars; ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029)
            out += QLatin1String("\\u") + QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
            out += QChar(u);
    }
    // Text shortened before decoding may be used up here, so i alone would not show the cut.
    if (cutBefore || i < text.size())
        out += QStringLiteral("… (") + total + QLatin1Char(')');
    return out;
}

}  // namespace

QString logExcerpt(QStringView text, qsizetype maxChars)
{
    return excerpt(text, maxChars, false, QString::number(text.size()) + QStringLiteral(" Zeichen"));
}

QString logExcerpt(const QByteArray& utf8, qsizetype maxChars)
{
    // Only what can show is decoded: a character takes at most four bytes.
    const bool cut = utf8.size() > maxChars * 4;
    // With maxChars 500, a body of 3000 bytes is cut to 2000 before decoding, while the note still
    // names 3000.
    return excerpt(QString::fromUtf8(cut ? utf8.left(maxChars * 4) : utf8), maxChars, cut,
                   QString::number(utf8.size()) + QStringLiteral(" Bytes"));
}

void setLogSink(LogSink s)
{
    sink() = std::move(s);
}

}  // namespace vpos
