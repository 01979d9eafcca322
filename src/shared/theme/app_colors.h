#pragma once
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace vpos {

// Whether a widget is drawn in the dark theme (the application palette follows it).
inline bool isDarkTheme(const QWidget* w)
{
    const QPalette p = w ? w->palette() : QPalette();
    return p.color(QPalette::Window).lightness() < 128;
}

}  // namespace vpos
