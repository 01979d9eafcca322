#include "shared/widgets/overlay.h"

#include "shared/routing/app_router.h"
#include "shared/theme/theme.h"
#include "shared/widgets/panel_shadow.h"

#include <QCoroSignal>

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace vpos {

namespace {

// The router page that holds `widget` (the page itself, or an ancestor of
// it that is a page); none outside the router's pages.
QWidget* routerPageOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<RouterView*>(w->parentWidget()))
            return w;
    }
    return nullptr;
}

}  // namespace

Overlay::Overlay(QWidget* host, QWidget* opener) : QWidget(host), m_outcome(std::make_shared<OverlayOutcome>())
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    if (host)
        host->installEventFilter(this);
    hide();
    if (opener && opener != host && opener != window())
        closeWith(opener);
}

void Overlay::closeWith(QWidget* opener)
{
    connect(opener, &QObject::destroyed, this, [this] { closeForGoneOpener(); });
    // A page is hidden when another replaces it or is pushed over it; the
    // page itself goes later, through the event loop.
    m_openerPage = routerPageOf(opener);
    if (m_openerPage)
        m_openerPage->installEventFilter(this);
}

void Overlay::closeForGoneOpener()
{
    if (!m_closesWithScreen || m_closing || m_closed)
        return;
    m_closing = true;
    hide();
    // Not inside the navigation or the destruction that ends the screen: the
    // flow that awaits the overlay resumes from the event loop.
    QMetaObject::invokeMethod(this, [this] { done(Rejected); }, Qt::QueuedConnection);
}

Overlay::~Overlay()
{
    // Whoever awaits hears of the end, also when the host takes us along.
    m_outcome->settle(Rejected);
}

void Overlay::watchPanel(QWidget* panel)
{
    m_panel = panel;
    panel->installEventFilter(this);
}

void Overlay::setPanelShadow(QWidget* panel, int blur, QPoint offset, QColor color, qreal radius)
{
    delete m_shadow;
    m_shadow = new ShadowUnder(panel, PanelShadow(blur, offset, color, radius));
}

void Overlay::setPanelShadowRadius(qreal radius)
{
    if (m_shadow)
        m_shadow->setRadius(radius);
}

void Overlay::open()
{
    if (m_open || m_closing)
        return;
    // The opener's page is covered (or on its way out): not over another page.
    if (m_closesWithScreen && m_openerPage && m_openerPage->isHidden() &&
        m_openerPage->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        closeForGoneOpener();
        return;
    }
    if (m_outcome->settled)
        m_outcome = std::make_shared<OverlayOutcome>();  // a drawer opens again
    m_open = true;
    m_closed = false;
    if (QWidget* h = host())
        setGeometry(0, 0, h->width(), h->height());
    place();
    show();
    raise();
    setFocus();
    animateIn();
    Q_EMIT opened();
}

QCoro::Task<int> Overlay::exec()
{
    open();
    std::shared_ptr<OverlayOutcome> outcome = m_outcome;
    if (!outcome->settled)
        co_await qCoro(outcome.get(), &OverlayOutcome::ready);
    co_return outcome->result;
}

void Overlay::done(int result)
{
    if (m_closed)
        return;
    m_closed = true;
    m_open = false;
    hide();
    const std::shared_ptr<OverlayOutcome> outcome = m_outcome;
    Q_EMIT finished(result);
    outcome->settle(result);
    if (m_deleteOnClose)
        deleteLater();
}

bool Overlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_openerPage && event->type() == QEvent::Hide && !event->spontaneous())
        closeForGoneOpener();
    if (m_open && ((watched == host() && event->type() == QEvent::Resize) ||
                   (watched == m_panel && event->type() == QEvent::LayoutRequest))) {
        if (QWidget* h = host())
            setGeometry(0, 0, h->width(), h->height());
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void Overlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), theme::color(ColorRole::Scrim));
}

void Overlay::mousePressEvent(QMouseEvent*)
{
    // Presses on the panel are taken by the panel.
    if (m_dismissible)
        done(Rejected);
}

void Overlay::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && m_dismissible) {
        done(Rejected);
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace vpos
