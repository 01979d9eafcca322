#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class CheckoutQrScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    CheckoutQrScreen(const QString& branchId, const QString& invoice, const QString& hash, double amount, QWidget* parent = nullptr);
    const QString& branchId() const { return m_branchId; }
    const QString& invoice() const { return m_invoice; }
    const QString& hash() const { return m_hash; }
    double amount() const { return m_amount; }

private:
    QString m_branchId;
    QString m_invoice;
    QString m_hash;
    double m_amount;
};

}  // namespace vpos
