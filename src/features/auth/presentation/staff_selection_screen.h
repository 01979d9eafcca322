#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class StaffSelectionScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit StaffSelectionScreen(QWidget* parent = nullptr);
};

}  // namespace vpos
