#pragma once
// A soft shadow under a rounded panel, painted by a widget beneath the panel
// instead of a graphics effect on it. An effect renders the whole panel into
// a pixmap and blurs it again whenever anything in the panel repaints (a
// ticked box, a cursor blink, each frame of a slide); this shadow is drawn
// in nine parts from one small blurred image of the panel's corner, made
// once per look and pixel ratio, the sides stretched along the panel.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QPainter;

namespace vpos {

class PanelShadow {
public:
    // The panel's shape (`radius` at the corners) in `color`, blurred over
    // about `blur` pixels and moved by `offset`.
    PanelShadow(int blur, QPoint offset, QColor color, qreal radius);

    void setRadius(qreal radius);
    // Where the shadow of a panel at `panel` lies (same coordinates).
    QRect area(const QRect& panel) const;
    void paint(QPainter& p, const QRect& panel, qreal devicePixelRatio) const;

private:
    int corner() const;
    const QImage& imageAt(qreal ratio) const;

    int m_blur;
    QPoint m_offset;
    QColor m_color;
    qreal m_radius;
    mutable QImage m_image;
    mutable qreal m_madeAtRatio = 0;
};

// Casts a shadow under `panel`: a widget of the panel's parent, just below it,
// that follows the panel's place, size and visibility, lets taps through and
// goes with the panel.
class ShadowUnder : public QWidget {
public:
    ShadowUnder(QWidget* panel, const PanelShadow& shadow);
    void setRadius(qreal radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void follow();

    QPointer<QWidget> m_panel;
    PanelShadow m_shadow;
};

}  // namespace vpos
