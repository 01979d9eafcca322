#include "shared/widgets/hero_backdrop.h"

#include "shared/widgets/image_effects.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>

namespace vpos {

HeroBackdrop::HeroBackdrop(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("heroBackdrop"));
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
    m_blurred = QImage();
    update();
    Q_EMIT backdropChanged();
}

void HeroBackdrop::resizeEvent(QResizeEvent*)
{
    m_blurred = QImage();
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
        for (int i = 0; i < n; ++i)
            g.setColorAt(n == 1 ? 0.0 : qreal(i) / (n - 1), stops[i]);
        p.fillRect(area, g);
        return;
    }
    p.drawImage(QRectF(area), m_image, coverSourceRect(m_image.size(), area.size()));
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

const QImage& HeroBackdrop::blurredSnapshot(qreal sigma)
{
    if (m_blurred.isNull() || m_blurredSigma != sigma || m_blurred.size() != size()) {
        QImage page(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&page);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            paintBackdrop(p, page.rect());
        }
        m_blurred = blurredImage(page, sigma);
        m_blurredSigma = sigma;
    }
    return m_blurred;
}

}  // namespace vpos
