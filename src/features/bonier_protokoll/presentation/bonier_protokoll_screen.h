#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class BonierProtokollScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    BonierProtokollScreen(const QString& seatId, const QString& seatName, const QString& branchId, QWidget* parent = nullptr);
    const QString& seatId() const { return m_seatId; }
    const QString& seatName() const { return m_seatName; }
    const QString& branchId() const { return m_branchId; }

private:
    QString m_seatId;
    QString m_seatName;
    QString m_branchId;
};

}  // namespace vpos
