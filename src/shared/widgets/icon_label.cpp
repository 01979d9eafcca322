#include "shared/widgets/icon_label.h"

#include "shared/theme/material_icons.h"

#include <QLabel>

#include <string>

namespace vpos {

QLabel* iconLabel(std::string_view icon, ColorRole role, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    const auto paint = [label, name = std::string(icon), role, size] {
        // drawn for the screen's pixel density: sharp on a scaled display
        label->setPixmap(icons::pixmap(name, theme::color(role), size, label->devicePixelRatioF()));
    };
    paint();
    theme::onChange(label, paint);
    return label;
}

}  // namespace vpos
