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
    // scaled down on every call from picture(); null when there is none.
    static QPixmap pixmap(int size, qreal dpr);
    // The smallest of the icon's pictures that is at least `side` pixels
    // wide: one of those scaled at build time for the window icon (up to 256
    // pixels), else the file itself (512 pixels; decoding it takes some
    // milliseconds, and a full-size copy holds a megabyte). Null when
    // missing.
    static QImage picture(int side);
    // The window's icon in the sizes window systems ask for, up to 256 pixels.
    static QIcon windowIcon();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_pixmap;
};

}  // namespace vpos
