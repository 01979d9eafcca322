#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class ServerSetupScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit ServerSetupScreen(QWidget* parent = nullptr);
};

}  // namespace vpos
