#include "features/order/presentation/order_screen.h"

namespace vpos {

OrderScreen::OrderScreen(const QString& branchId, const QString& seatId, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Bestellung"), QStringLiteral("Filiale: ") + branchId + QStringLiteral(", Platz: ") + seatId, parent), m_branchId(branchId), m_seatId(seatId)
{
    setObjectName(QStringLiteral("OrderScreen"));
}

}  // namespace vpos
