#include "features/closing/presentation/closing_screen.h"

namespace vpos {

ClosingScreen::ClosingScreen(const QString& branchId, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Tagesabschluss"), QStringLiteral("Filiale: ") + branchId, parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("ClosingScreen"));
}

}  // namespace vpos
