/*
 * Slides a panel up from the bottom edge of an overlay and lets the strip at its top resize it.
 * place() computes the panel's size and resting position; dragging and setDragRange() change
 * m_fraction and then go through it. That fraction selects the mode: zero follows the content, a
 * larger value is a share of the window's height. The slide changes only the vertical position,
 * and place() gives it a new end while it runs.
 */
#include "shared/widgets/bottom_sheet.h"

#include "shared/theme/theme.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vpos {

class BottomSheet::Sheet : public QWidget {
public:
    explicit Sheet(BottomSheet* owner) : QWidget(owner), m_owner(owner) { setObjectName(QStringLiteral("bottomSheet")); }
    // The strip at the top that carries the handle.
    static constexpr int kHandleHeight = 28;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        constexpr qreal radius = 16;
        QPainterPath path;
        // Rounded at the top only: the bottom edge sits on the window's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
        p.fillPath(path, theme::color(ColorRole::Dialog));
        // the handle
        const QRectF handle(width() / 2.0 - 16, 8, 32, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(ColorRole::Divider));
        p.drawRoundedRect(handle, 2, 2);
    }
    // Taps on the sheet never reach the scrim; the handle's strip drags it.
    void mousePressEvent(QMouseEvent* event) override
    {
        // Without a drag range m_fraction is 0 and the strip does nothing. The press height and
        // position are kept because every later move is measured from them, not from the previous
        // move.
        m_dragging = m_owner->m_fraction > 0 && event->button() == Qt::LeftButton &&
                     event->position().y() < kHandleHeight;
        // Global coordinates are needed because the sheet moves under the pointer while it is
        // dragged, which would shift local ones.
        m_pressY = event->globalPosition().y();
        m_pressHeight = height();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Moving up makes the sheet taller: pressed at y 600 with a height of 400, a pointer at
        // 550 asks for 400 - (-50) = 450.
        if (m_dragging)
            m_owner->dragTo(m_pressHeight - int(event->globalPosition().y() - m_pressY), false);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_dragging)
            return;
        m_dragging = false;
        m_owner->dragTo(m_pressHeight - int(event->globalPosition().y() - m_pressY), true);
    }

private:
    BottomSheet* m_owner;
    bool m_dragging = false;
    qreal m_pressY = 0;
    int m_pressHeight = 0;
};

BottomSheet::BottomSheet(QWidget* context, int maxWidth)
    : Overlay(context ? context->window() : nullptr, context), m_sheet(new Sheet(this)), m_slide(new QVariantAnimation(this)),
      m_maxWidth(maxWidth)
{
    setObjectName(QStringLiteral("bottomSheetOverlay"));
    m_body = new QVBoxLayout(m_sheet);
    // The top margin equals kHandleHeight, so the content starts below the strip that takes the
    // drag.
    m_body->setContentsMargins(24, 28, 24, 24);
    m_body->setSpacing(12);
    m_slide->setDuration(200);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& y) { m_sheet->move(m_sheet->x(), y.toInt()); });
    watchPanel(m_sheet);
}

void BottomSheet::place()
{
    QWidget* window = host();
    if (!window)
        return;
    const int w = std::min(m_maxWidth, window->width());
    m_sheet->setFixedWidth(w);
    m_sheet->adjustSize();
    // In a window 800 high a fraction of 0.5 gives 400, whatever the content. Without a fraction,
    // content that wants 900 is held to 720.
    const int h = m_fraction > 0 ? int(window->height() * m_fraction)
                                 : std::min(m_sheet->sizeHint().height(), window->height() * 9 / 10);
    const int top = window->height() - h;
    // A sheet whose content grows while it slides in ends at its new top.
    const bool sliding = m_slide->state() == QAbstractAnimation::Running;
    if (sliding)
        m_slide->setEndValue(top);
    // During the slide the sheet keeps its current y, as jumping to the top position would cut the
    // animation short.
    const int y = sliding ? m_sheet->y() : top;
    m_sheet->setGeometry((width() - w) / 2, y, w, h);
}

void BottomSheet::setDragRange(double minFraction, double startFraction, double maxFraction)
{
    m_minFraction = minFraction;
    m_maxFraction = maxFraction;
    m_fraction = std::clamp(startFraction, minFraction, maxFraction);
    if (isOpen())
        place();
}

void BottomSheet::dragTo(int height, bool released)
{
    QWidget* window = host();
    if (!window || window->height() <= 0)
        return;
    const double windowHeight = window->height();
    // Only a release can close the sheet; while the button is held the height just stops at the
    // minimum. With a minimum of 0.3 in a window 1000 high, letting go below 300 - 64 = 236 closes
    // it, and letting go at 240 leaves it at 300.
    if (released && height < m_minFraction * windowHeight - kCloseDragDistance) {
        done(Rejected);
        return;
    }
    m_fraction = std::clamp(height / windowHeight, m_minFraction, m_maxFraction);
    place();
}

// Reads the sheet's height for the end position, so place() must have sized the sheet before.
// Moving it to the overlay's bottom edge first makes it start out of view.
void BottomSheet::animateIn()
{
    m_slide->stop();
    m_slide->setStartValue(height());
    m_slide->setEndValue(height() - m_sheet->height());
    m_sheet->move(m_sheet->x(), height());
    m_slide->start();
}

}  // namespace vpos

namespace vpos {
QWidget* BottomSheet::sheet() const { return m_sheet; }
}  // namespace vpos
