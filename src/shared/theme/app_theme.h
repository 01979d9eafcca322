#pragma once
// The till's light and dark theme: palettes and the style sheet that gives
// buttons, cards, fields, menus and dialogs their shape.
#include <QPalette>
#include <QString>

class QApplication;

namespace vpos {

struct ThemeData {
    bool dark = false;
    QPalette palette;
    QString styleSheet;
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
    // Applies the theme that the system asks for to the whole application.
    static void apply(QApplication& app, bool dark);
    static bool isDark();
};

}  // namespace vpos
