#include "features/checkout/presentation/checkout_qr_screen.h"

namespace vpos {

CheckoutQrScreen::CheckoutQrScreen(const QString& branchId, const QString& invoice, const QString& hash, double amount, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Digitaler Beleg"), QStringLiteral("Rechnung: ") + invoice, parent), m_branchId(branchId), m_invoice(invoice), m_hash(hash), m_amount(amount)
{
    setObjectName(QStringLiteral("CheckoutQrScreen"));
}

}  // namespace vpos
