#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class ShiftClosureScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit ShiftClosureScreen(const QString& branchId, QWidget* parent = nullptr);
    const QString& branchId() const { return m_branchId; }

private:
    QString m_branchId;
};

}  // namespace vpos
