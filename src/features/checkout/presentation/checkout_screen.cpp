#include "features/checkout/presentation/checkout_screen.h"

namespace vpos {

CheckoutScreen::CheckoutScreen(const QString& branchId, const QString& seatId, bool split, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Kassieren"), QStringLiteral("Platz: ") + seatId + (split ? QStringLiteral(" (Teilzahlung)") : QString()), parent), m_branchId(branchId), m_seatId(seatId), m_split(split)
{
    setObjectName(QStringLiteral("CheckoutScreen"));
}

}  // namespace vpos
