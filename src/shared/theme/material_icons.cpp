/*
 * Turns an icon's name into a code point by binary search, then into a text, a pixmap or an icon
 * drawn with the icon font. An unknown name raises no error: it gives 0, an empty text and a fully
 * transparent pixmap.
 */
#include "shared/theme/material_icons.h"

#include <QPainter>

#include <algorithm>
#include <iterator>

namespace vpos::icons {
namespace {
struct Entry {
    std::string_view name;
    char32_t codepoint;
};
// Must be sorted by name in byte order, or the binary search misses entries.
constexpr Entry kEntries[] = {
#include "shared/theme/material_icon_codepoints.inc"
};
}  // namespace

char32_t codepoint(std::string_view name)
{
    auto it = std::lower_bound(std::begin(kEntries), std::end(kEntries), name,
                               [](const Entry& e, std::string_view n) { return e.name < n; });
    // The search gives the first name not less than the one asked for, which may be a different
    // icon.
    if (it == std::end(kEntries) || it->name != name)
        return 0;
    return it->codepoint;
}

QString glyph(std::string_view name)
{
    const char32_t cp = codepoint(name);
    if (cp == 0)
        return {};
    return QString::fromUcs4(&cp, 1);
}

QFont font(int pixelSize)
{
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    // Keeps Qt from taking a missing glyph from another font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QPixmap pixmap(std::string_view name, const QColor& color, int pixelSize, qreal devicePixelRatio)
{
    // At 24 pixels and a ratio of 2 this holds 48 x 48 device pixels, while the painter below
    // still works in 24 x 24.
    QPixmap pm(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font(pixelSize));
    p.setPen(color);
    p.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph(name));
    return pm;
}

QIcon icon(std::string_view name, const QColor& color, int pixelSize)
{
    QIcon ic;
    ic.addPixmap(pixmap(name, color, pixelSize, 1.0));
    ic.addPixmap(pixmap(name, color, pixelSize, 2.0));
    return ic;
}

}  // namespace vpos::icons
