#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class AdminWebViewScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit AdminWebViewScreen(QWidget* parent = nullptr);
};

}  // namespace vpos
