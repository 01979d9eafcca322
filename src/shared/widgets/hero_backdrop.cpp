/*
 * Paints the page as a gradient or as a photo under a shade, and keeps one blurred, reduced copy
 * of it for the cards on top. paintBackdrop() serves both the screen and the copy, so the two
 * match. The setters, a palette change and a resize drop the copy and emit backdropChanged; the
 * copy is made again when blurredSnapshot() is next called.
 */
#include "shared/widgets/hero_backdrop.h"

#include "shared/widgets/image_effects.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace vpos {

HeroBackdrop::HeroBackdrop(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("heroBackdrop"));
    // Qt does not clear the background with this attribute, so paintEvent() has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HeroBackdrop::setBackdrop(Backdrop which)
{
    m_backdrop = which;
    changed();
}

void HeroBackdrop::changeEvent(QEvent* e)
{
    // Another theme: the gradient and its blurred copy are painted anew.
    if (e->type() == QEvent::PaletteChange)
        changed();
    QWidget::changeEvent(e);
}

void HeroBackdrop::setHeroEnabled(bool enabled)
{
    if (m_heroEnabled == enabled)
        return;
    m_heroEnabled = enabled;
    changed();
}

void HeroBackdrop::setHeroImage(const QImage& image)
{
    m_image = image;
    changed();
}

void HeroBackdrop::setShade(qreal inner, qreal outer, qreal radius)
{
    m_shadeInner = inner;
    m_shadeOuter = outer;
    m_shadeRadius = radius;
    changed();
}

void HeroBackdrop::changed()
{
    // Cleared before the signal goes out, so a listener that asks for the snapshot at once gets
    // the new page.
    m_blurred = {};
    update();
    Q_EMIT backdropChanged();
}

void HeroBackdrop::resizeEvent(QResizeEvent*)
{
    // Qt repaints a resized widget by itself; the cards on top have to be told.
    m_blurred = {};
    Q_EMIT backdropChanged();
}

void HeroBackdrop::paintBackdrop(QPainter& p, const QRect& area) const
{
    // Until the picture is there the page shows its gradient, never a black
    // field that the picture would replace a moment later.
    if (!m_heroEnabled || m_image.isNull()) {
        QLinearGradient g(area.topLeft(), area.bottomRight());
        const QList<QColor> stops = theme::backdrop(m_backdrop);
        const int n = int(stops.size());
        // Spreads the stops evenly: three land at 0, 0.5 and 1. A single stop goes to 0, which
        // avoids a division by zero.
        for (int i = 0; i < n; ++i)
            g.setColorAt(n == 1 ? 0.0 : qreal(i) / (n - 1), stops[i]);
        p.fillRect(area, g);
        return;
    }
    p.drawImage(QRectF(area), m_image, coverSourceRect(m_image.size(), area.size()));
    // On a page of 1000 x 600 a shade radius of 1.05 gives 630 px; past that the outer shade
    // continues unchanged.
    const qreal radius = m_shadeRadius * std::min(area.width(), area.height());
    QRadialGradient shade(QRectF(area).center(), std::max<qreal>(1.0, radius));
    shade.setColorAt(0.0, QColor(0, 0, 0, qRound(255 * m_shadeInner)));
    shade.setColorAt(1.0, QColor(0, 0, 0, qRound(255 * m_shadeOuter)));
    p.fillRect(area, shade);
}

void HeroBackdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paintBackdrop(p, rect());
}

const HeroBackdrop::Blurred& HeroBackdrop::blurredSnapshot(qreal sigma)
{
    // There is room for one sigma: callers with different values replace each other's copy, and
    // the returned reference then shows the newer one.
    if (m_blurred.image.isNull() || m_blurredSigma != sigma || m_blurredFor != size()) {
        // Painted straight at the reduced size: the page at full size would
        // be several megabytes to paint and shrink, only to be blurred.
        const QSize page = size().expandedTo(QSize(1, 1));
        const int factor = blurReduction(sigma);
        const QSize small(std::max(1, page.width() / factor), std::max(1, page.height() / factor));
        QImage image(small, QImage::Format_ARGB32_Premultiplied);
        // Width and height are rounded down separately, so their scales can differ: at sigma 24
        // the factor is 8, and a page of 1280 x 803 becomes 160 x 100, with scales of 0.125 and
        // about 0.1245.
        const QSizeF scale(qreal(small.width()) / page.width(), qreal(small.height()) / page.height());
        {
            // The inner scope ends the painter before the blur writes to the image's pixels.
            QPainter p(&image);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.scale(scale.width(), scale.height());
            paintBackdrop(p, QRect(QPoint(0, 0), page));
        }
        blurInPlace(image, sigma / factor);
        m_blurred = {std::move(image), scale};
        m_blurredSigma = sigma;
        m_blurredFor = size();
    }
    return m_blurred;
}

}  // namespace vpos
