#include "features/auth/presentation/login_screen.h"

namespace vpos {

LoginScreen::LoginScreen(QWidget* parent) : PlaceholderScreen(QStringLiteral("Anmeldung"), QString(), parent)
{
    setObjectName(QStringLiteral("LoginScreen"));
}

}  // namespace vpos
