#pragma once
// A Material icon as a square label in the colour of a theme role; it is
// painted again when the theme changes.
#include "shared/theme/theme.h"

#include <string_view>

class QLabel;
class QWidget;

namespace vpos {

QLabel* iconLabel(std::string_view icon, ColorRole role, int size, QWidget* parent = nullptr);

}  // namespace vpos
