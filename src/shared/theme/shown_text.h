#pragma once
// Texts on screen never show a missing-glyph box. A catalogue's emoji icon or
// a message's leading sign ("✅ Test-Druck erfolgreich") may ask for a
// character that no installed font draws: such a sign is drawn with the
// icon font where it has one, and left out where no font has it.
#include <QFont>
#include <QString>

namespace vpos {

// Whether every character of `text` has a glyph in `font` or one of its
// fallbacks. Remembered per font family and text.
bool canShowText(const QString& text, const QFont& font);

// A message's leading status sign, split off: the icon that stands for it
// (nullptr when the text starts with none) and the text after it.
struct LeadingSign {
    const char* icon = nullptr;
    QString rest;
};
LeadingSign splitLeadingSign(const QString& text);

// `text` without the characters that neither `font` nor a fallback draws
// (with the variation selector or joiner that belongs to them).
QString drawableText(const QString& text, const QFont& font);

}  // namespace vpos
