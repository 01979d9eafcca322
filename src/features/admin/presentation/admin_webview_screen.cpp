#include "features/admin/presentation/admin_webview_screen.h"

namespace vpos {

AdminWebViewScreen::AdminWebViewScreen(QWidget* parent) : PlaceholderScreen(QStringLiteral("Administration"), QString(), parent)
{
    setObjectName(QStringLiteral("AdminWebViewScreen"));
}

}  // namespace vpos
