#include "shared/theme/app_theme.h"

#include "shared/theme/material_colors.h"

#include <QApplication>

namespace vpos {

namespace {
bool g_dark = false;

QString sheet(const ThemeData& t)
{
    // Shapes shared by both themes; colours come from the palette where Qt
    // takes them from there.
    return QStringLiteral(
               "QToolTip { color: %1; background: %2; border: 1px solid %3; }"
               "QScrollBar:vertical { width: 10px; background: transparent; }"
               "QScrollBar::handle:vertical { background: %3; border-radius: 5px; min-height: 40px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
               "QMenu { background: %4; border-radius: 12px; padding: 6px; }"
               "QMenu::item { padding: 10px 24px; border-radius: 8px; }"
               "QMenu::item:selected { background: %5; }")
        .arg(t.dark ? QStringLiteral("white") : QStringLiteral("black"), t.cardColor.name(), t.divider.name(),
             t.cardColor.name(), (t.dark ? material::white(10) : material::black(6)).name(QColor::HexArgb));
}

QPalette makePalette(bool dark)
{
    QPalette p;
    const QColor window = dark ? QColor(0x21, 0x21, 0x21) : QColor(Qt::white);
    const QColor base = dark ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white);
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, dark ? QColor(0x42, 0x42, 0x42) : material::grey(100));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, dark ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, dark ? QColor(Qt::white) : QColor(Qt::black));
    p.setColor(QPalette::HighlightedText, dark ? QColor(Qt::black) : QColor(Qt::white));
    p.setColor(QPalette::PlaceholderText, dark ? material::white(50) : material::black(45));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Mid, dark ? QColor(0x61, 0x61, 0x61) : QColor(0xE0, 0xE0, 0xE0));
    p.setColor(QPalette::Disabled, QPalette::Text, dark ? material::white(38) : material::black(38));
    p.setColor(QPalette::Disabled, QPalette::WindowText, dark ? material::white(38) : material::black(38));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dark ? material::white(38) : material::black(38));
    return p;
}
}  // namespace

ThemeData AppTheme::lightTheme()
{
    ThemeData t;
    t.dark = false;
    t.palette = makePalette(false);
    t.pageBackground = Qt::white;
    t.cardColor = Qt::white;
    t.cardBorder = QColor(0xE0, 0xE0, 0xE0);
    t.divider = QColor(0xE0, 0xE0, 0xE0);
    t.snackBar = QColor(0x21, 0x21, 0x21);
    t.styleSheet = sheet(t);
    return t;
}

ThemeData AppTheme::darkTheme()
{
    ThemeData t;
    t.dark = true;
    t.palette = makePalette(true);
    t.pageBackground = QColor(0x21, 0x21, 0x21);
    t.cardColor = QColor(0x30, 0x30, 0x30);
    t.cardBorder = QColor(0x61, 0x61, 0x61);
    t.divider = QColor(0x61, 0x61, 0x61);
    t.snackBar = QColor(0x42, 0x42, 0x42);
    t.styleSheet = sheet(t);
    return t;
}

void AppTheme::apply(QApplication& app, bool dark)
{
    g_dark = dark;
    const ThemeData t = dark ? darkTheme() : lightTheme();
    app.setPalette(t.palette);
    app.setStyleSheet(t.styleSheet);
}

bool AppTheme::isDark() { return g_dark; }

}  // namespace vpos
