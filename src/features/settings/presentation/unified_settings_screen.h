#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class UnifiedSettingsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit UnifiedSettingsScreen(QWidget* parent = nullptr);
};

}  // namespace vpos
