#include "features/bonier_protokoll/presentation/bonier_protokoll_screen.h"

namespace vpos {

BonierProtokollScreen::BonierProtokollScreen(const QString& seatId, const QString& seatName, const QString& branchId, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Bonier-Protokoll"), seatName, parent), m_seatId(seatId), m_seatName(seatName), m_branchId(branchId)
{
    setObjectName(QStringLiteral("BonierProtokollScreen"));
}

}  // namespace vpos
