#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class OrderScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    OrderScreen(const QString& branchId, const QString& seatId, QWidget* parent = nullptr);
    const QString& branchId() const { return m_branchId; }
    const QString& seatId() const { return m_seatId; }

private:
    QString m_branchId;
    QString m_seatId;
};

}  // namespace vpos
