#pragma once
// The till's light and dark theme: the palette and the one application style
// sheet, both made from the colour roles of theme.h. The style sheet lives in
// app_style.qss (styles by object name, "@role" for a role's colour).
#include "shared/theme/theme.h"

#include <QPalette>
#include <QString>

class QApplication;

namespace vpos {

struct ThemeData {
    bool dark = false;
    QPalette palette;
    QString styleSheet;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor onBackground;
    QColor pageBackground;
    QColor cardColor;
    QColor cardBorder;
    QColor divider;
    QColor snackBar;
};

class AppTheme {
public:
    AppTheme() = delete;
    static ThemeData lightTheme();
    static ThemeData darkTheme();
    // Applies the theme that the system asks for to the whole application:
    // palette, style sheet and colour roles; widgets repaint from them.
    static void apply(QApplication& app, bool dark);
    static bool isDark();
    // The application style sheet with the roles of a theme filled in.
    static QString styleSheet(bool dark);
};

}  // namespace vpos
