#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class InvoiceReviewScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit InvoiceReviewScreen(const QString& invoiceId, QWidget* parent = nullptr);
    const QString& invoiceId() const { return m_invoiceId; }

private:
    QString m_invoiceId;
};

}  // namespace vpos
