#pragma once
// A page over the whole window, above the screen that opened it (the seat's
// booking log): a bar with a close button, and the page under it. Closing
// returns to the screen as it was.
#include "shared/widgets/overlay.h"

class QVBoxLayout;

namespace vpos {

class FullScreenPage : public Overlay {
    Q_OBJECT
public:
    // Covers the window of `context`.
    explicit FullScreenPage(QWidget* context);
    // Takes `page`. A way back of its own (it was made to be a route) is hidden:
    // this page closes with its bar.
    void setPage(QWidget* page);

protected:
    void place() override;

private:
    QWidget* m_panel;
    QVBoxLayout* m_layout;
};

}  // namespace vpos
