#include "shared/widgets/side_drawer.h"

#include "shared/theme/material_colors.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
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

SideDrawer::SideDrawer(QWidget* content, QWidget* host, int width)
    : QWidget(host), m_panel(new Panel(this)), m_content(content), m_slide(new QVariantAnimation(this)), m_width(width)
{
    setObjectName(QStringLiteral("sideDrawer"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("sideDrawerPanel"));
    auto* shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(24);
    shadow->setOffset(4, 0);
    shadow->setColor(QColor(0, 0, 0, 90));
    m_panel->setGraphicsEffect(shadow);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_slide->setDuration(180);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& x) { m_panel->move(x.toInt(), 0); });
    if (host)
        host->installEventFilter(this);
    hide();
}

SideDrawer* SideDrawer::of(const QWidget* widget)
{
    for (QObject* o = widget ? widget->parent() : nullptr; o; o = o->parent())
        if (auto* d = qobject_cast<SideDrawer*>(o))
            return d;
    return nullptr;
}

void SideDrawer::openDrawer()
{
    if (m_open)
        return;
    m_open = true;
    place();
    show();
    raise();
    setFocus();
    m_slide->stop();
    m_slide->setStartValue(-m_panel->width());
    m_slide->setEndValue(0);
    m_panel->move(-m_panel->width(), 0);
    m_slide->start();
    Q_EMIT opened();
}

void SideDrawer::closeDrawer()
{
    if (!m_open)
        return;
    m_open = false;
    m_slide->stop();
    hide();
    Q_EMIT closed();
}

void SideDrawer::place()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    setGeometry(0, 0, host->width(), host->height());
    // Leave a strip of the page visible to tap beside the panel.
    const int w = std::max(0, std::min(m_width, host->width() - 56));
    m_panel->setGeometry(m_slide->state() == QAbstractAnimation::Running ? m_panel->x() : 0, 0, w, host->height());
}

bool SideDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_open)
        place();
    return QWidget::eventFilter(watched, event);
}

void SideDrawer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), material::black(54));
}

void SideDrawer::mousePressEvent(QMouseEvent*)
{
    closeDrawer();  // presses on the panel are taken by its content
}

void SideDrawer::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        closeDrawer();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace vpos
