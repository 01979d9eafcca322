/*
 * Paints the card in layers: the shadow around it, the matching piece of the backdrop's blurred
 * copy, the fill over that and the border last. The setters for colour, radius and blur store
 * their value and ask for a repaint, and paintEvent() looks the theme colours up anew. The blurred
 * copy belongs to the HeroBackdrop, whose backdropChanged signal makes the card paint itself
 * again.
 */
#include "shared/widgets/frosted_card.h"

#include "shared/widgets/hero_backdrop.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace vpos {

// m_shadow takes its corner radius from m_radius, so m_radius must stay declared before it in the
// class: members are initialised in the order of declaration.
FrostedCard::FrostedCard(QWidget* parent)
    : QWidget(parent), m_shadow(24, QPoint(0, 0), QColor(0, 0, 0, 80), m_radius)
{
    setObjectName(QStringLiteral("frostedCard"));
    setContentsMargins(shadowMargin(), shadowMargin(), shadowMargin(), shadowMargin());
}

void FrostedCard::setColorRole(ColorRole role)
{
    m_color = role;
    update();
}

void FrostedCard::setBorderRole(ColorRole role)
{
    m_border = role;
    update();
}

void FrostedCard::setRadius(int radius)
{
    m_radius = radius;
    m_shadow.setRadius(radius);
    update();
}

void FrostedCard::setBlur(HeroBackdrop* backdrop, qreal sigma)
{
    // Connecting again for the same backdrop would add a second connection and repaint twice for
    // each change.
    if (m_backdrop != backdrop) {
        if (m_backdrop)
            disconnect(m_backdrop, nullptr, this, nullptr);
        m_backdrop = backdrop;
        if (backdrop)
            connect(backdrop, &HeroBackdrop::backdropChanged, this, qOverload<>(&QWidget::update));
    }
    m_sigma = sigma;
    update();
}

void FrostedCard::setMaximumCardWidth(int width) { setMaximumWidth(width + 2 * shadowMargin()); }

void FrostedCard::setPadding(int padding)
{
    // Replaces the margins instead of adding to them: a padding of 16 gives 40 on each side,
    // measured from the widget's edge.
    const int m = shadowMargin() + padding;
    setContentsMargins(m, m, m, m);
}

QRect FrostedCard::cardRect() const
{
    const int m = shadowMargin();
    return rect().adjusted(m, m, -m, -m);
}

void FrostedCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect();
    // At 48 px or less in width or height the shadow margins leave no card to paint.
    if (card.isEmpty())
        return;

    QPainterPath shape;
    shape.addRoundedRect(QRectF(card), m_radius, m_radius);
    // The shadow: the card's shape, a little narrower and lower, blurred (in
    // nine parts of one small blurred corner); only around the card, since a
    // translucent card must not show its own shadow.
    QPainterPath around;
    around.addRect(QRectF(rect()));
    p.save();
    p.setClipPath(around.subtracted(shape));
    m_shadow.paint(p, card.adjusted(6, 8, -6, 2), devicePixelRatioF());
    p.restore();

    const QColor fill = theme::color(m_color);
    const QColor border = theme::color(m_border);
    // An opaque fill would hide the blurred page, so the snapshot is not asked for then.
    if (m_backdrop && m_sigma > 0 && fill.alpha() < 255) {
        const HeroBackdrop::Blurred& blurred = m_backdrop->blurredSnapshot(m_sigma);
        // mapTo() needs an ancestor; a backdrop elsewhere in the widget tree is reached through
        // global coordinates.
        const QPoint origin = m_backdrop->isAncestorOf(this) ? mapTo(m_backdrop, card.topLeft())
                                                             : m_backdrop->mapFromGlobal(mapToGlobal(card.topLeft()));
        const QSizeF scale = blurred.scale;
        p.save();
        p.setClipPath(shape);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(card), blurred.image,
                    QRectF(origin.x() * scale.width(), origin.y() * scale.height(), card.width() * scale.width(),
                           card.height() * scale.height()));
        p.restore();
    }
    p.fillPath(shape, fill);
    if (border.alpha() > 0) {
        p.setPen(QPen(border, 1));
        p.drawPath(shape);
    }
}

}  // namespace vpos
