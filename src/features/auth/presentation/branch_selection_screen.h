#pragma once
#include "shared/widgets/placeholder_screen.h"

namespace vpos {

class BranchSelectionScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit BranchSelectionScreen(QWidget* parent = nullptr);
};

}  // namespace vpos
