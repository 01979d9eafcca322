#include "features/closing/presentation/shift_closure_screen.h"

namespace vpos {

ShiftClosureScreen::ShiftClosureScreen(const QString& branchId, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Schichtabschluss"), QStringLiteral("Filiale: ") + branchId, parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("ShiftClosureScreen"));
}

}  // namespace vpos
