#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class LoginScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);
};

}  // namespace vpos
