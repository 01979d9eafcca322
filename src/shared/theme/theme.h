#pragma once
// The till's colours by role. Every widget takes its colours from here, at
// paint time, and never decides between light and dark itself:
//
//     void Tile::paintEvent(QPaintEvent*)
//     {
//         QPainter p(this);
//         p.fillPath(path, theme::color(ColorRole::Card));
//         p.setPen(theme::color(ColorRole::Text));
//         ...
//     }
//
// A switch of the theme sets a new application palette and style sheet, so
// every widget repaints and reads its roles again. Labels take a role through
// the style sheet: theme::setTextRole(label, ColorRole::TextMuted); other
// stock widgets a rule by object name in app_style.qss.
#include <QColor>
#include <QList>
#include <QObject>

#include <functional>

class QLabel;
class QWidget;

namespace vpos {

enum class ColorRole {
    // The scheme of the theme.
    Primary,
    OnPrimary,
    Secondary,
    OnSecondary,
    Error,
    OnError,
    Surface,
    OnSurface,
    Background,
    OnBackground,
    PageBackground,
    Divider,
    Card,
    CardBorder,
    Menu,
    Dialog,
    SnackBar,
    OnSnackBar,
    FieldFill,
    FieldBorder,

    // Text and icons on surfaces and cards.
    Text,           // body text and titles
    TextSecondary,  // explanations under a title
    TextMuted,      // subtitles, captions
    TextHint,       // small print in boxes
    TextFaint,      // the least important text; disabled text
    Icon,           // icons beside text

    // States of tappable things and overlays.
    Hover,
    Pressed,
    Outline,  // hairlines around tiles and under headers
    Scrim,    // dims the page under dialogs and drawers
    Disabled,

    // Accents and states.
    Accent,      // links, focus, the sign-in pages' blue
    OnAccent,
    Action,      // the filled main button of a page
    OnAction,
    AccentSoft,  // badges and tinted tiles
    OnAccentSoft,
    Danger,
    Success,
    Warning,
    Info,
    DangerContainer,
    DangerBorder,
    OnDangerContainer,
    InfoContainer,
    InfoBorder,
    OnInfoContainer,
    WarningContainer,
    WarningBorder,
    OnWarningContainer,
    SurfaceVariant,  // boxes inside a card
    PinKey,          // the digit keys of the PIN pad
    PinKeyPressed,

    // The sign-in pages and the drawer.
    SignInPage,      // behind the backdrop
    SignInCard,      // the card over a gradient
    SignInCardHero,  // the card over the hero image (translucent)
    SignInCardBorder,
    HeroBase,        // under the hero image before it arrives
    DrawerBackground,
    GlassCard,         // a selection card over the hero image
    GlassCardBorder,
    OpaqueCard,        // a selection card over the gradient
    OpaqueCardBorder,
    TileFace,          // branch and staff tiles
    IconTile,          // behind the application icon
    Pill,            // the server pill on the login card
    PillBorder,

    // The table map.
    Panel,           // behind the side bar, the grid and the lists
    SegmentTrack,    // behind the view-mode buttons

    Count
};

// Gradients of painted page backgrounds, from the top left to the bottom right.
enum class Backdrop { Login, ServerSetup, Selection };

namespace theme {

// The least width and height of anything a finger taps on the till.
constexpr int kTouchTarget = 44;

// Whether the dark theme is in use (AppTheme::apply sets it).
bool isDark();
// The colour of a role in the theme in use, or in the one asked for.
QColor color(ColorRole role);
QColor color(ColorRole role, bool dark);
// The role's name in the style sheet ("textMuted").
const char* roleName(ColorRole role);
QList<QColor> backdrop(Backdrop which);
// `accent` laid at `percent` opacity over a role's colour (a tinted tile).
QColor tint(ColorRole base, const QColor& accent, int percent);

// Gives a label the text colour of a role, through the application style
// sheet, so it follows a change of the theme.
void setTextRole(QLabel* label, ColorRole role);
// After a change of a property that the style sheet selects on: a widget
// already polished is polished again; one not yet polished (one being built)
// reads it when it is.
void restyle(QWidget* widget);

// Told after every change of the theme, for state derived from colours
// (a cached pixmap); widgets that paint from roles need nothing.
class ThemeNotifier : public QObject {
    Q_OBJECT
public:
    static ThemeNotifier& instance();
Q_SIGNALS:
    void changed();
};
void onChange(QObject* owner, std::function<void()> callback);

// Called by AppTheme::apply.
void setDark(bool dark);

}  // namespace theme
}  // namespace vpos
