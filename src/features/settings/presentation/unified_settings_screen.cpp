#include "features/settings/presentation/unified_settings_screen.h"

namespace vpos {

UnifiedSettingsScreen::UnifiedSettingsScreen(QWidget* parent)
    : PlaceholderScreen(QStringLiteral("Einstellungen"), QString(), parent)
{
    setObjectName(QStringLiteral("UnifiedSettingsScreen"));
}

}  // namespace vpos
