#include "features/orders/presentation/orders_screen.h"

namespace vpos {

OrdersScreen::OrdersScreen(const QString& branchId, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Bestellungen"), QStringLiteral("Filiale: ") + branchId, parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("OrdersScreen"));
}

}  // namespace vpos
