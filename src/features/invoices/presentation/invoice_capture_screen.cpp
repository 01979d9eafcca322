#include "features/invoices/presentation/invoice_capture_screen.h"

namespace vpos {

InvoiceCaptureScreen::InvoiceCaptureScreen(const QString& branchId, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Rechnung erfassen"), QStringLiteral("Filiale: ") + branchId, parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("InvoiceCaptureScreen"));
}

}  // namespace vpos
