#include "features/onboarding/presentation/server_setup_screen.h"

namespace vpos {

ServerSetupScreen::ServerSetupScreen(QWidget* parent) : PlaceholderScreen(QStringLiteral("Server einrichten"), QString(), parent)
{
    setObjectName(QStringLiteral("ServerSetupScreen"));
}

}  // namespace vpos
