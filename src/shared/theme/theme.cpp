/*
 * Holds the light and dark colour of each role in one table and answers every colour request from
 * it. color() without a theme argument, backdrop() and tint() follow a single process-wide flag
 * that setDark() changes; setDark() repaints nothing and tells nobody, which is left to its
 * caller. Labels take the other path: setTextRole() stores the role's name as a property, the
 * application style sheet selects on it, and restyle() makes the change show. Code that keeps
 * derived colours registers through onChange().
 */
#include "shared/theme/theme.h"

#include "shared/theme/material_colors.h"

#include <QStyle>
#include <QVariant>
#include <QLabel>

#include <array>

namespace vpos::theme {

namespace {

using material::black;
using material::white;

// `name` serves both as the "@name" in the style sheet and as the value of a label's textRole
// property, so renaming one means changing the sheet as well. `role` is there to check the row's
// position.
struct Row {
    ColorRole role;
    const char* name;
    QColor light;
    QColor dark;
};

// Alpha runs from 0 to 255 here, whereas black() and white() take a percentage.
QColor rgba(int r, int g, int b, int a) { return QColor(r, g, b, a); }

// Every role in light and dark, in the order of ColorRole.
const std::array<Row, size_t(ColorRole::Count)>& table()
{
    using R = ColorRole;
    using namespace material;
    // Rows are found by position, so a new role needs its row at the same place as in the enum. A
    // row too many doesn't compile, but one too few does: the last entry is then left with a null
    // name and invalid colours. The table is built at first use and never changes afterwards.
    static const std::array<Row, size_t(ColorRole::Count)> rows{{
        {R::Primary, "primary", Qt::black, Qt::white},
        {R::OnPrimary, "onPrimary", Qt::white, Qt::black},
        {R::Secondary, "secondary", QColor(0x6B7280), QColor(0x6B7280)},
        {R::OnSecondary, "onSecondary", Qt::black, Qt::black},
        {R::Error, "error", QColor(0xEF4444), QColor(0xEF4444)},
        {R::OnError, "onError", Qt::white, Qt::black},
        {R::Surface, "surface", Qt::white, grey(900)},
        {R::OnSurface, "onSurface", Qt::black, Qt::white},
        {R::Background, "background", Qt::white, QColor(0x121212)},
        {R::OnBackground, "onBackground", Qt::black, Qt::white},
        {R::PageBackground, "pageBackground", Qt::white, grey(900)},
        {R::Divider, "divider", grey(300), grey(700)},
        {R::Card, "card", Qt::white, QColor(0x303030)},
        {R::CardBorder, "cardBorder", grey(300), grey(700)},
        {R::Menu, "menu", Qt::white, QColor(0x303030)},
        {R::Dialog, "dialog", Qt::white, QColor(0x303030)},
        {R::SnackBar, "snackBar", grey(900), grey(800)},
        {R::OnSnackBar, "onSnackBar", Qt::white, Qt::white},
        {R::FieldFill, "fieldFill", Qt::white, QColor(0x303030)},
        {R::FieldBorder, "fieldBorder", grey(300), grey(700)},

        {R::Text, "text", black(87), Qt::white},
        {R::TextSecondary, "textSecondary", black(54), white(70)},
        {R::TextMuted, "textMuted", black(60), white(70)},
        {R::TextHint, "textHint", black(45), white(60)},
        {R::TextFaint, "textFaint", black(38), white(38)},
        {R::Icon, "icon", grey(600), grey(400)},

        {R::Hover, "hover", black(4), white(6)},
        {R::Pressed, "pressed", black(8), white(12)},
        {R::Outline, "outline", black(8), white(12)},
        {R::Scrim, "scrim", black(54), black(54)},
        {R::Disabled, "disabled", grey(400), grey(700)},

        {R::Accent, "accent", blue(700), blue(300)},
        {R::OnAccent, "onAccent", Qt::white, Qt::black},
        {R::Action, "action", blue(700), blue(700)},
        {R::OnAction, "onAction", Qt::white, Qt::white},
        {R::AccentSoft, "accentSoft", blue(50), white(10)},
        {R::OnAccentSoft, "onAccentSoft", blue(800), blue(200)},
        {R::Danger, "danger", red(700), red(300)},
        {R::Success, "success", green(700), green(400)},
        {R::Warning, "warning", orange(700), orange(300)},
        {R::Info, "info", black(87), black(87)},
        {R::DangerContainer, "dangerContainer", red(50), rgba(244, 67, 54, 40)},
        {R::DangerBorder, "dangerBorder", red(100), rgba(239, 154, 154, 90)},
        {R::OnDangerContainer, "onDangerContainer", red(800), red(200)},
        {R::InfoContainer, "infoContainer", blue(50), rgba(33, 150, 243, 38)},
        {R::InfoBorder, "infoBorder", blue(100), rgba(100, 181, 246, 70)},
        {R::OnInfoContainer, "onInfoContainer", blue(900), blue(100)},
        {R::WarningContainer, "warningContainer", orange(50), rgba(255, 152, 0, 36)},
        {R::WarningBorder, "warningBorder", orange(200), rgba(255, 183, 77, 80)},
        {R::OnWarningContainer, "onWarningContainer", orange(900), orange(200)},
        {R::SurfaceVariant, "surfaceVariant", grey(100), grey(800)},
        {R::PinKey, "pinKey", grey(200), grey(800)},
        {R::PinKeyPressed, "pinKeyPressed", QColor(0xD4D4D4), QColor(0x5E5E5E)},

        {R::SignInPage, "signInPage", QColor(0xF4F5F7), Qt::black},
        {R::SignInCard, "signInCard", rgba(255, 255, 255, 245), rgba(0x1E, 0x1E, 0x22, 240)},
        {R::SignInCardHero, "signInCardHero", rgba(255, 255, 255, 214), rgba(0x1E, 0x1E, 0x22, 209)},
        {R::SignInCardBorder, "signInCardBorder", rgba(0, 0, 0, 18), rgba(255, 255, 255, 28)},
        {R::HeroBase, "heroBase", grey(800), QColor(0x121212)},
        {R::DrawerBackground, "drawerBackground", Qt::white, QColor(0x121212)},
        {R::GlassCard, "glassCard", white(72), rgba(0x1E, 0x1E, 0x1E, 170)},
        {R::GlassCardBorder, "glassCardBorder", white(60), white(14)},
        {R::OpaqueCard, "opaqueCard", white(96), rgba(0x26, 0x26, 0x26, 245)},
        {R::OpaqueCardBorder, "opaqueCardBorder", black(6), white(8)},
        {R::TileFace, "tileFace", Qt::white, white(6)},
        {R::IconTile, "iconTile", Qt::white, white(8)},
        {R::Pill, "pill", rgba(0, 0, 0, 10), rgba(255, 255, 255, 18)},
        {R::PillBorder, "pillBorder", rgba(0, 0, 0, 20), rgba(255, 255, 255, 30)},
        {R::Panel, "panel", grey(100), QColor(0x303030)},
        {R::SegmentTrack, "segmentTrack", grey(200), grey(800)},
    }};
    return rows;
}

// The one copy of the flag behind isDark() and setDark(). It starts as light until a theme is
// applied.
bool& darkSlot()
{
    static bool dark = false;
    return dark;
}

}  // namespace

bool isDark() { return darkSlot(); }
void setDark(bool dark) { darkSlot() = dark; }

QColor color(ColorRole role, bool dark)
{
    // ColorRole::Count is not a role and would index past the end. The assertion catches a row out
    // of order, but only in builds that keep assertions.
    const Row& row = table()[size_t(role)];
    Q_ASSERT(row.role == role);
    return dark ? row.dark : row.light;
}

// The result is a copy for the theme of this moment; a caller that stores it has to fetch it again
// after a switch.
QColor color(ColorRole role) { return color(role, isDark()); }

const char* roleName(ColorRole role) { return table()[size_t(role)].name; }

QList<QColor> backdrop(Backdrop which)
{
    // The gradient's three colours follow the theme in use, so a page that caches a painted
    // backdrop must rebuild it when the theme changes.
    const bool dark = isDark();
    switch (which) {
    case Backdrop::Login:
        return dark ? QList<QColor>{QColor(0x2A2C31), QColor(0x17181B), QColor(0x0B0B0D)}
                    : QList<QColor>{QColor(0xFAFAFB), QColor(0xECEDF0), QColor(0xDCDEE3)};
    case Backdrop::ServerSetup:
        return dark ? QList<QColor>{QColor(0x101B2E), QColor(0x12141A), QColor(0x0B243F)}
                    : QList<QColor>{QColor(0xE3F2FD), QColor(0xF7F9FC), QColor(0xE8EAF6)};
    case Backdrop::Selection:
        return dark ? QList<QColor>{QColor(0x121212), QColor(0x1E1E1E), QColor(0x2C2C2C)}
                    : QList<QColor>{material::grey(50), material::grey(100), material::grey(300)};
    }
    // Reached only for a value outside the enum.
    return {};
}

// Mixes each channel as base * (1 - k) + accent * k. Over a white base at 20 %, an accent with no
// red gives a red of 0.8, about 204 of 255. `percent` belongs between 0 and 100: 0 gives the base
// colour and 100 the accent's, fully opaque. The accent's own alpha is not used.
QColor tint(ColorRole base, const QColor& accent, int percent)
{
    const QColor b = color(base);
    const qreal k = percent / 100.0;
    QColor out = QColor::fromRgbF(float(b.redF() * (1 - k) + accent.redF() * k), float(b.greenF() * (1 - k) + accent.greenF() * k),
                                  float(b.blueF() * (1 - k) + accent.blueF() * k));
    // Over a translucent base the tint keeps some of the base's transparency.
    out.setAlphaF(float(b.alphaF() + (1 - b.alphaF()) * k));
    return out;
}

void setTextRole(QLabel* label, ColorRole role)
{
    // The property name must match the QLabel[textRole="..."] rules that AppTheme::styleSheet()
    // appends. Setting it alone doesn't make Qt choose the rules again, hence the restyle().
    label->setProperty("textRole", QString::fromLatin1(roleName(role)));
    restyle(label);
}

void restyle(QWidget* widget)
{
    // Polishing one still being built would be undone: its polish when it is
    // first shown does the same work again, and the style sheet's style
    // restores the font of its first polish when it polishes it anew.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        // Unpolishing first lets go of the rules chosen for the old property value, so that
        // polish() matches the selectors afresh.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

ThemeNotifier& ThemeNotifier::instance()
{
    static ThemeNotifier notifier;
    return notifier;
}

// `owner` is the context of the connection: the callback is dropped when the owner is destroyed,
// so it may capture the owner. Each call adds a connection, and registering twice runs the
// callback twice per change.
void onChange(QObject* owner, std::function<void()> callback)
{
    QObject::connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, owner, std::move(callback));
}

}  // namespace vpos::theme
