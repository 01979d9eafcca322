#pragma once
// Icons from the Material Icons font bundled in the resources, by the icon's
// name in the font ("check_circle", "wifi_off").
#include <QChar>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string_view>

namespace vpos::icons {

// The code point of a Material icon; 0 for an unknown name.
char32_t codepoint(std::string_view name);
// The icon as a one-character text to draw with font(pixelSize).
QString glyph(std::string_view name);
// The Material Icons font at a pixel size (the resources must be loaded: AppFonts::load()).
QFont font(int pixelSize);
// The icon painted in a colour, square, for buttons and labels.
QPixmap pixmap(std::string_view name, const QColor& color, int pixelSize, qreal devicePixelRatio = 1.0);
QIcon icon(std::string_view name, const QColor& color, int pixelSize = 24);

}  // namespace vpos::icons
