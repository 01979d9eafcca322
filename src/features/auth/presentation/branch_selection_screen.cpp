#include "features/auth/presentation/branch_selection_screen.h"

namespace vpos {

BranchSelectionScreen::BranchSelectionScreen(QWidget* parent) : PlaceholderScreen(QStringLiteral("Filiale wählen"), QString(), parent)
{
    setObjectName(QStringLiteral("BranchSelectionScreen"));
}

}  // namespace vpos
