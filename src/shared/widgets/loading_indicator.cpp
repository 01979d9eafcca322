/*
 * Draws a faint full ring with a brighter arc that turns and changes its length. Both follow from
 * m_angle, which a timer advances while the widget is shown.
 */
#include "shared/widgets/loading_indicator.h"

#include "shared/theme/material_colors.h"

#include <QPainter>
#include <QTimerEvent>

namespace vpos {

LoadingIndicator::LoadingIndicator(QWidget* parent, int diameter)
    : QWidget(parent), m_diameter(diameter)
{
    setObjectName(QStringLiteral("loadingIndicator"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LoadingIndicator::showEvent(QShowEvent*)
{
    if (!m_timer)
        m_timer = startTimer(16);
}

void LoadingIndicator::hideEvent(QHideEvent*)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

void LoadingIndicator::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_timer) {
        // At 16 ms a step, the 60 steps of a full cycle take about one second.
        m_angle = (m_angle + 6) % 360;
        update();
    }
}

void LoadingIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(3.0, m_diameter / 10.0);
    QRectF r((width() - m_diameter) / 2.0, (height() - m_diameter) / 2.0, m_diameter, m_diameter);
    // The pen is centred on the outline, so half a stroke is taken off each side to stay within
    // the diameter.
    r.adjust(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const QColor color = m_color.value_or(theme::color(m_role));
    p.setPen(QPen(material::withOpacity(color, 15), stroke));
    p.drawEllipse(r);
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    // The arc swings between 30 and 150 degrees. It makes two whole turns per cycle, so the wrap
    // at 360 does not show; drawArc() counts in sixteenths of a degree, clockwise when negative.
    const int sweep = 90 + int(60 * std::sin(m_angle * 3.14159 / 180.0));
    p.drawArc(r, -m_angle * 16 * 2, sweep * 16);
}

}  // namespace vpos
