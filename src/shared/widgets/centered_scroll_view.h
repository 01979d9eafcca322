#pragma once
// A transparent scroll view that keeps one widget centred: horizontally
// always, vertically while it fits; a small window scrolls it instead.
#include <QScrollArea>

namespace vpos {

class CenteredScrollView : public QScrollArea {
    Q_OBJECT
public:
    // `margin` keeps the widget away from the view's edges.
    explicit CenteredScrollView(QWidget* centred, int margin, QWidget* parent = nullptr);
};

}  // namespace vpos
