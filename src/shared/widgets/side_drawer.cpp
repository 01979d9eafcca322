/*
 * Slides a panel in from the left edge of the host on top of Overlay. The animation drives only
 * the panel's x, while place() sets its size and height, so the two must agree on who owns x while
 * a slide runs. Closing goes through done(), and the finished signal then stops the slide and is
 * passed on as closed().
 */
#include "shared/widgets/side_drawer.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vpos {

namespace {
// Presses on the panel never reach the scrim behind it.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};
}  // namespace

SideDrawer::SideDrawer(QWidget* host, const std::function<QWidget*(QWidget* panel)>& makeContent, int width)
    : Overlay(host), m_panel(new Panel(this)), m_slide(new QVariantAnimation(this)), m_width(width)
{
    setObjectName(QStringLiteral("sideDrawer"));
    setDeleteOnClose(false);
    m_panel->setObjectName(QStringLiteral("sideDrawerPanel"));
    setPanelShadow(m_panel, 24, QPoint(4, 0), QColor(0, 0, 0, 90), 0);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = makeContent(m_panel);
    layout->addWidget(m_content);
    m_slide->setDuration(180);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& x) { m_panel->move(x.toInt(), 0); });
    // Stopping here keeps a slide that was cut short from moving the hidden panel on.
    connect(this, &Overlay::finished, this, [this] {
        m_slide->stop();
        Q_EMIT closed();
    });
}

// The search starts at the parent, so a drawer passed in does not find itself.
SideDrawer* SideDrawer::of(const QWidget* widget)
{
    for (QObject* o = widget ? widget->parent() : nullptr; o; o = o->parent())
        if (auto* d = qobject_cast<SideDrawer*>(o))
            return d;
    return nullptr;
}

void SideDrawer::closeDrawer()
{
    if (isOpen())
        done(Rejected);
}

void SideDrawer::place()
{
    QWidget* h = host();
    if (!h)
        return;
    // Leave a strip of the page visible to tap beside the panel.
    const int w = std::max(0, std::min(m_width, h->width() - 56));
    // A host 300 wide gives min(320, 244) = 244. During a slide x is left alone, or a resize would
    // make the panel jump to its end position.
    m_panel->setGeometry(m_slide->state() == QAbstractAnimation::Running ? m_panel->x() : 0, 0, w, h->height());
}

// The start value is taken from the panel's current width, so place() must have sized it before.
void SideDrawer::animateIn()
{
    m_slide->stop();
    m_slide->setStartValue(-m_panel->width());
    m_slide->setEndValue(0);
    m_panel->move(-m_panel->width(), 0);
    m_slide->start();
}

}  // namespace vpos
