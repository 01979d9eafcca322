#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class InvoiceCaptureScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit InvoiceCaptureScreen(const QString& branchId, QWidget* parent = nullptr);
    const QString& branchId() const { return m_branchId; }

private:
    QString m_branchId;
};

}  // namespace vpos
