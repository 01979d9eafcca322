#include "features/monitor/presentation/kitchen_monitor_screen.h"

namespace vpos {

KitchenMonitorScreen::KitchenMonitorScreen(const QString& branchId, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Küchenmonitor"), QStringLiteral("Filiale: ") + branchId, parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("KitchenMonitorScreen"));
}

}  // namespace vpos
