#include "features/map/presentation/table_map_screen.h"

namespace vpos {

TableMapScreen::TableMapScreen(const QString& branchId, QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Tischplan"), QStringLiteral("Filiale: ") + branchId, parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("TableMapScreen"));
}

}  // namespace vpos
