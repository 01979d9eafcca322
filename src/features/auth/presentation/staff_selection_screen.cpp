#include "features/auth/presentation/staff_selection_screen.h"

namespace vpos {

StaffSelectionScreen::StaffSelectionScreen(QWidget* parent) : PlaceholderScreen(QStringLiteral("Mitarbeiter wählen"), QString(), parent)
{
    setObjectName(QStringLiteral("StaffSelectionScreen"));
}

}  // namespace vpos
