#pragma once
// The application icon ("assets/images/vaskorine-icon.png") as a square
// widget of a fixed size, drawn smoothly at any screen density.
#include <QImage>
#include <QWidget>

namespace vpos {

class AppIcon : public QWidget {
    Q_OBJECT
public:
    explicit AppIcon(int size, QWidget* parent = nullptr);

    static QImage image();

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace vpos
