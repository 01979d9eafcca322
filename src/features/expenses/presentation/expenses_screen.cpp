#include "features/expenses/presentation/expenses_screen.h"

namespace vpos {

ExpensesScreen::ExpensesScreen(const QString& branchId, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Ausgaben"), QStringLiteral("Filiale: ") + branchId, parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("ExpensesScreen"));
}

}  // namespace vpos
