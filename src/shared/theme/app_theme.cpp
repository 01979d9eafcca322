/*
 * Builds the palette and the style sheet of a theme from the colour roles and installs them on the
 * application. make() gathers both: makePalette() maps roles to palette entries, while
 * styleSheet() fills in the sheet's role names through fillRoles() and appends one label rule per
 * role. The theme is passed down as an argument, so lightTheme() and darkTheme() give the same
 * result whichever theme is in use; only apply() switches it.
 */
#include "shared/theme/app_theme.h"

#include <QApplication>
#include <QFile>
#include <QHash>

namespace vpos {

namespace {

using R = ColorRole;

// A translucent colour needs its alpha written in front: black at 54 % has alpha 138 and becomes
// "#8a000000". The short form would draw it opaque.
QString css(const QColor& c) { return c.alpha() == 255 ? c.name() : c.name(QColor::HexArgb); }

// "@textMuted" becomes the role's colour; an unknown name stays as it is.
// A plain scan: the one pattern is not worth loading the regular expression
// engine at start-up.
QString fillRoles(const QString& sheet, bool dark)
{
    QHash<QString, QString> values;
    for (int i = 0; i < int(R::Count); ++i)
        values.insert(QString::fromLatin1(theme::roleName(R(i))), css(theme::color(R(i), dark)));
    auto isNameChar = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const QStringView text(sheet);
    QString out;
    out.reserve(sheet.size());
    qsizetype last = 0;
    for (qsizetype at = text.indexOf(u'@'); at >= 0; at = text.indexOf(u'@', at + 1)) {
        qsizetype end = at + 1;
        // Takes the longest run of letters, so "@textMuted" is never read as "@text" plus a rest.
        // A role name with a digit or hyphen would not be found.
        while (end < text.size() && isNameChar(text[end]))
            ++end;
        if (end == at + 1)
            continue;
        const auto value = values.constFind(text.mid(at + 1, end - at - 1).toString());
        // `last` stays where it was, so the unknown name is copied along with the text before the
        // next match.
        if (value == values.cend())
            continue;
        out += text.mid(last, at - last);
        out += *value;
        last = end;
        // The loop searches on from at + 1, which is the first character after the name.
        at = end - 1;
    }
    out += text.mid(last);
    return out;
}

QString loadSheet()
{
    // A sheet that can't be opened gives an empty string; styleSheet() then still returns the
    // label rules.
    QFile file(QStringLiteral(":/theme/app_style.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QPalette makePalette(bool dark)
{
    auto c = [dark](R role) { return theme::color(role, dark); };
    QPalette p;
    // isDarkTheme() judges by this entry: its lightness must stay below 128 in the dark theme and
    // at 128 or above in the light one.
    p.setColor(QPalette::Window, c(R::PageBackground));
    p.setColor(QPalette::WindowText, c(R::OnSurface));
    p.setColor(QPalette::Base, c(R::FieldFill));
    p.setColor(QPalette::AlternateBase, c(R::SurfaceVariant));
    p.setColor(QPalette::Text, c(R::OnSurface));
    p.setColor(QPalette::Button, c(R::FieldFill));
    p.setColor(QPalette::ButtonText, c(R::OnSurface));
    p.setColor(QPalette::Highlight, c(R::Primary));
    p.setColor(QPalette::HighlightedText, c(R::OnPrimary));
    p.setColor(QPalette::PlaceholderText, c(R::TextHint));
    p.setColor(QPalette::ToolTipBase, c(R::Menu));
    p.setColor(QPalette::ToolTipText, c(R::OnSurface));
    p.setColor(QPalette::Mid, c(R::Divider));
    // The calls above set a colour for all groups, the disabled one included, so these three have
    // to come after them.
    p.setColor(QPalette::Disabled, QPalette::Text, c(R::TextFaint));
    p.setColor(QPalette::Disabled, QPalette::WindowText, c(R::TextFaint));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c(R::TextFaint));
    return p;
}

ThemeData make(bool dark)
{
    auto c = [dark](R role) { return theme::color(role, dark); };
    ThemeData t;
    t.dark = dark;
    t.palette = makePalette(dark);
    t.styleSheet = AppTheme::styleSheet(dark);
    t.primary = c(R::Primary);
    t.onPrimary = c(R::OnPrimary);
    t.secondary = c(R::Secondary);
    t.onSecondary = c(R::OnSecondary);
    t.error = c(R::Error);
    t.onError = c(R::OnError);
    t.surface = c(R::Surface);
    t.onSurface = c(R::OnSurface);
    t.background = c(R::Background);
    t.onBackground = c(R::OnBackground);
    t.pageBackground = c(R::PageBackground);
    t.cardColor = c(R::Card);
    t.cardBorder = c(R::CardBorder);
    t.divider = c(R::Divider);
    t.snackBar = c(R::SnackBar);
    return t;
}

}  // namespace

QString AppTheme::styleSheet(bool dark)
{
    // Read once per process and kept with its "@" names, since each theme fills them in
    // differently.
    static const QString sheet = loadSheet();
    QString out = fillRoles(sheet, dark);
    // Every role as a label's text colour: theme::setTextRole(label, role).
    // Bound to QLabel, the rules are looked at only when a label is
    // polished or painted; as universal ones, every widget's polish and
    // every state it painted in went through all of them.
    for (int i = 0; i < int(R::Count); ++i)
        out += QStringLiteral("\nQLabel[textRole=\"%1\"] { color: %2; }").arg(QString::fromLatin1(theme::roleName(R(i))), css(theme::color(R(i), dark)));
    return out;
}

ThemeData AppTheme::lightTheme() { return make(false); }
ThemeData AppTheme::darkTheme() { return make(true); }

void AppTheme::apply(QApplication& app, bool dark)
{
    // Comes first, because widgets that repaint for the new palette or sheet ask theme::color()
    // for the theme in use.
    theme::setDark(dark);
    const ThemeData t = make(dark);
    app.setPalette(t.palette);
    app.setStyleSheet(t.styleSheet);
    // Comes last, so that listeners find the roles, palette and sheet already switched. It is
    // emitted even when `dark` has not changed.
    Q_EMIT theme::ThemeNotifier::instance().changed();
}

bool AppTheme::isDark() { return theme::isDark(); }

}  // namespace vpos
