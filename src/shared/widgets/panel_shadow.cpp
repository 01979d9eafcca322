/*
 * Paints a blurred shadow from one small cached image, and keeps a widget with it beneath a panel.
 * PanelShadow renders and blurs the image on first use, then paint() places its corners and
 * stretches one-pixel strips between them, so the panel's size never enters the image. ShadowUnder
 * listens to the panel's events, takes over its geometry and visibility, and paints through its
 * PanelShadow.
 */
#include "shared/widgets/panel_shadow.h"

#include "shared/widgets/image_effects.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vpos {

PanelShadow::PanelShadow(int blur, QPoint offset, QColor color, qreal radius)
    : m_blur(std::max(0, blur)), m_offset(offset), m_color(color), m_radius(radius)
{
}

void PanelShadow::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    // The cache is checked by pixel ratio alone, so a new radius has to drop the image.
    m_image = QImage();
}

QRect PanelShadow::area(const QRect& panel) const
{
    // A blur of 32 and an offset of (0, 8) turn a panel at (100, 100) of 400 x 300 into (68, 76)
    // of 464 x 364.
    return panel.adjusted(-m_blur, -m_blur, m_blur, m_blur).translated(m_offset);
}

// The side of a corner part: the blur outside the panel's edge, as much
// inside it, and the rounding.
int PanelShadow::corner() const { return 2 * m_blur + int(std::ceil(m_radius)); }

const QImage& PanelShadow::imageAt(qreal ratio) const
{
    if (ratio == m_madeAtRatio && !m_image.isNull())
        return m_image;
    // Two corners and one middle pixel, which is the part that gets stretched. Blur 32 and radius
    // 16 give a corner of 80 and a side of 161.
    const int side = 2 * corner() + 1;
    QImage shape(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        QPainterPath path;
        // The shape is inset by the blur on each side, so its soft edge has room to fade out
        // inside the image.
        path.addRoundedRect(QRectF(m_blur, m_blur, side - 2 * m_blur, side - 2 * m_blur), m_radius, m_radius);
        p.fillPath(path, m_color);
    }
    // About a third of the extent is the blur's standard deviation.
    m_image = blurredImage(shape, m_blur * ratio / 3.0);
    m_madeAtRatio = ratio;
    return m_image;
}

void PanelShadow::paint(QPainter& p, const QRect& panel, qreal ratio) const
{
    const QRect r = area(panel);
    if (r.isEmpty())
        return;
    // A panel smaller than two corners takes the outer part of each corner;
    // what it leaves out lies under the panel.
    const int side = 2 * corner() + 1, k = corner();
    // Half the area at most, so that opposite corners do not overlap: a width of 101 gives 50 and
    // a middle of 1.
    const int kx = std::min(k, r.width() / 2), ky = std::min(k, r.height() / 2);
    const QImage& source = imageAt(ratio);
    // The image is in device pixels, while the parts are reckoned in logical ones.
    const auto from = [ratio](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * ratio, y * ratio, w * ratio, h * ratio); };
    const int left = r.x(), top = r.y(), right = r.x() + r.width() - kx, bottom = r.y() + r.height() - ky;
    const int midWidth = r.width() - 2 * kx, midHeight = r.height() - 2 * ky;
    p.drawImage(QRectF(left, top, kx, ky), source, from(0, 0, kx, ky));
    p.drawImage(QRectF(right, top, kx, ky), source, from(side - kx, 0, kx, ky));
    p.drawImage(QRectF(left, bottom, kx, ky), source, from(0, side - ky, kx, ky));
    p.drawImage(QRectF(right, bottom, kx, ky), source, from(side - kx, side - ky, kx, ky));
    if (midWidth > 0) {
        // Column k lies just past the left corner; stretched sideways it keeps its fade from top
        // to bottom.
        p.drawImage(QRectF(left + kx, top, midWidth, ky), source, from(k, 0, 1, ky));
        p.drawImage(QRectF(left + kx, bottom, midWidth, ky), source, from(k, side - ky, 1, ky));
    }
    if (midHeight > 0) {
        p.drawImage(QRectF(left, top + ky, kx, midHeight), source, from(0, k, kx, 1));
        p.drawImage(QRectF(right, top + ky, kx, midHeight), source, from(side - kx, k, kx, 1));
    }
    if (midWidth > 0 && midHeight > 0) {
        // The middle is one even colour, so a plain fill replaces a stretched image.
        const QPoint middle = (QPointF(k, k) * ratio).toPoint();
        p.fillRect(QRect(left + kx, top + ky, midWidth, midHeight), QColor::fromRgba(source.pixel(middle)));
    }
}

// The shadow is a sibling of the panel, which lets it reach beyond the panel's edges and share its
// coordinates.
ShadowUnder::ShadowUnder(QWidget* panel, const PanelShadow& shadow)
    : QWidget(panel->parentWidget()), m_panel(panel), m_shadow(shadow)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    panel->installEventFilter(this);
    connect(panel, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

void ShadowUnder::setRadius(qreal radius)
{
    m_shadow.setRadius(radius);
    update();
}

void ShadowUnder::follow()
{
    // Under another parent the panel's geometry no longer fits this widget's coordinates.
    if (!m_panel || m_panel->parentWidget() != parentWidget()) {
        hide();
        return;
    }
    setGeometry(m_shadow.area(m_panel->geometry()));
    // Asks about the panel relative to the parent, so the shadow is already set to show while the
    // parent itself is still hidden.
    setVisible(m_panel->isVisibleTo(parentWidget()));
    stackUnder(m_panel);
}

bool ShadowUnder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            // A raised panel reports a changed stacking order, and the shadow then has to move
            // directly below it again.
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowUnder::paintEvent(QPaintEvent*)
{
    if (!m_panel)
        return;
    QPainter p(this);
    // Moves the panel into this widget's coordinates. With blur 32 and offset (0, 8) it sits at
    // (32, 24), and the shadow's area starts at (0, 0).
    m_shadow.paint(p, QRect(mapFromParent(m_panel->pos()), m_panel->size()), devicePixelRatioF());
}

}  // namespace vpos
