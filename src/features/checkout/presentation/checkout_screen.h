#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class CheckoutScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    CheckoutScreen(const QString& branchId, const QString& seatId, bool split, QWidget* parent = nullptr);
    const QString& branchId() const { return m_branchId; }
    const QString& seatId() const { return m_seatId; }
    bool split() const { return m_split; }

private:
    QString m_branchId;
    QString m_seatId;
    bool m_split;
};

}  // namespace vpos
