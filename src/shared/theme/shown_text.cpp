/*
 * Decides which characters can be drawn and takes out or replaces those that can't.
 * splitLeadingSign() swaps a known first sign for an icon name without asking any font;
 * drawableText() asks canShowText() about single characters and drops those without a glyph. Both
 * work on whole code points, as an emoji may take two QChars.
 */
#include "shared/theme/shown_text.h"

#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>

#include <array>

namespace vpos {

namespace {

constexpr char32_t kVariationSelector = 0xFE0F;
constexpr char32_t kJoiner = 0x200D;

struct Sign {
    char32_t codepoint;
    const char* icon;
};

// The signs the till's messages begin with, and the icon of each.
constexpr std::array kSigns{
    Sign{0x2705, "check_circle"},  // ✅
    Sign{0x2714, "check_circle"},  // ✔
    Sign{0x274C, "cancel"},        // ❌
    Sign{0x26A0, "warning_amber"}, // ⚠
    Sign{0x2139, "info"},          // ℹ
    Sign{0x1F4A1, "lightbulb"},    // 💡
    Sign{0x1F5A8, "print"},        // 🖨
};

bool isJoining(char32_t c) { return c == kVariationSelector || c == kJoiner || (c >= 0xFE00 && c <= 0xFE0E); }

}  // namespace

bool canShowText(const QString& text, const QFont& font)
{
    // The key leaves out size and weight, so the first answer for a family serves all of them. The
    // hash has no lock: call this from one thread.
    static QHash<QString, bool> known;
    const QString key = font.family() + QLatin1Char('|') + text;
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // An empty text counts as not showable. Glyph index 0 is the font's missing-glyph box.
    bool ok = !text.isEmpty();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes())
            ok = ok && glyph != 0;
    }
    known.insert(key, ok);
    return ok;
}

LeadingSign splitLeadingSign(const QString& text)
{
    const QList<uint> points = text.toUcs4();
    if (points.isEmpty())
        return {nullptr, text};
    for (const Sign& sign : kSigns) {
        if (points.front() != sign.codepoint)
            continue;
        // Skips the selectors that belong to the sign: "⚠️ Schrift" is U+26A0, U+FE0F, a space and
        // the word, so `at` becomes 2 and the trimmed rest is "Schrift".
        qsizetype at = 1;
        while (at < points.size() && isJoining(points[at]))
            ++at;
        QString rest = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + at), points.size() - at);
        return {sign.icon, rest.trimmed()};
    }
    return {nullptr, text};
}

QString drawableText(const QString& text, const QFont& font)
{
    const QList<uint> points = text.toUcs4();
    QString out;
    bool dropped = false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        // A selector or joiner shares the fate of the character before it.
        if (isJoining(c)) {
            if (!dropped)
                out += QString::fromUcs4(&c, 1);
            continue;
        }
        // `dropped` stays true here, so further spaces go too: "A 💡 B" without a glyph for the
        // sign becomes "A B".
        if (dropped && c == U' ' && (out.isEmpty() || out.endsWith(QLatin1Char(' '))))
            continue;  // a sign left out leaves no doubled or leading space behind
        const QString one = QString::fromUcs4(&c, 1);
        // Letters, digits and punctuation of the text fonts need no question.
        dropped = c >= 0x2000 && !canShowText(one, font);
        if (!dropped)
            out += one;
    }
    return out;
}

}  // namespace vpos
