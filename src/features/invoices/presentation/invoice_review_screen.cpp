#include "features/invoices/presentation/invoice_review_screen.h"

namespace vpos {

InvoiceReviewScreen::InvoiceReviewScreen(const QString& invoiceId, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Rechnung prüfen"), QStringLiteral("Rechnung: ") + invoiceId, parent), m_invoiceId(invoiceId)
{
    setObjectName(QStringLiteral("InvoiceReviewScreen"));
}

}  // namespace vpos
