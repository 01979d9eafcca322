#pragma once
// The application icon ("assets/images/vaskorine-icon.png") as a square
// widget of a fixed size, drawn smoothly at any screen density.
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace vpos {

class AppIcon : public QWidget {
    Q_OBJECT
public:
    explicit AppIcon(int size, QWidget* parent = nullptr);

    // The icon `size` logical pixels wide for a screen of density `dpr`,
    // scaled down from the file on every call (the file is 512 pixels wide: a
    // full-size copy would hold a megabyte for a tile of 60 pixels); null
    // when the file is missing.
    static QPixmap pixmap(int size, qreal dpr);
    // The window's icon in the sizes window systems ask for, up to 256 pixels.
    static QIcon windowIcon();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_pixmap;
};

}  // namespace vpos
