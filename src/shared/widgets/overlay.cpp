#include "shared/widgets/overlay.h"

#include "shared/routing/app_router.h"
#include "shared/theme/theme.h"
#include "shared/widgets/image_effects.h"

#include <QCoroSignal>

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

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

// The shadow is drawn in nine parts from one small image: a rounded square
// of the panel's corners, blurred; its corners go to the panel's corners,
// its middle rows and columns are stretched along the sides. Made once per
// look and pixel ratio, whatever the panel's size.
struct Overlay::PanelShadow {
    QPointer<QWidget> panel;
    int blur = 0;
    QPoint offset;
    QColor color;
    qreal radius = 0;
    mutable QImage image;
    mutable qreal madeAtRatio = 0;

    // Where the shadow of a panel at `rect` lies.
    QRect area(const QRect& rect) const { return rect.adjusted(-blur, -blur, blur, blur).translated(offset); }
    // The side of a corner part: the blur outside the panel's edge, as much
    // inside it, and the rounding.
    int corner() const { return 2 * blur + int(std::ceil(radius)); }

    const QImage& imageAt(qreal ratio) const
    {
        if (ratio == madeAtRatio && !image.isNull())
            return image;
        const int side = 2 * corner() + 1;
        QImage shape(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(ratio, ratio);
            QPainterPath path;
            path.addRoundedRect(QRectF(blur, blur, side - 2 * blur, side - 2 * blur), radius, radius);
            p.fillPath(path, color);
        }
        // About a third of the extent is the blur's standard deviation.
        image = blurredImage(shape, blur * ratio / 3.0);
        madeAtRatio = ratio;
        return image;
    }

    void paint(QPainter& p, const QRect& rect, qreal ratio) const
    {
        const QRect r = area(rect);
        if (r.isEmpty())
            return;
        // A panel smaller than two corners takes the outer part of each
        // corner; what it leaves out lies under the panel.
        const int side = 2 * corner() + 1, k = corner();
        const int kx = std::min(k, r.width() / 2), ky = std::min(k, r.height() / 2);
        const QImage& source = imageAt(ratio);
        const auto from = [ratio](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * ratio, y * ratio, w * ratio, h * ratio); };
        const int left = r.x(), top = r.y(), right = r.x() + r.width() - kx, bottom = r.y() + r.height() - ky;
        const int midWidth = r.width() - 2 * kx, midHeight = r.height() - 2 * ky;
        p.drawImage(QRectF(left, top, kx, ky), source, from(0, 0, kx, ky));
        p.drawImage(QRectF(right, top, kx, ky), source, from(side - kx, 0, kx, ky));
        p.drawImage(QRectF(left, bottom, kx, ky), source, from(0, side - ky, kx, ky));
        p.drawImage(QRectF(right, bottom, kx, ky), source, from(side - kx, side - ky, kx, ky));
        if (midWidth > 0) {
            p.drawImage(QRectF(left + kx, top, midWidth, ky), source, from(k, 0, 1, ky));
            p.drawImage(QRectF(left + kx, bottom, midWidth, ky), source, from(k, side - ky, 1, ky));
        }
        if (midHeight > 0) {
            p.drawImage(QRectF(left, top + ky, kx, midHeight), source, from(0, k, kx, 1));
            p.drawImage(QRectF(right, top + ky, kx, midHeight), source, from(side - kx, k, kx, 1));
        }
        if (midWidth > 0 && midHeight > 0) {
            const QPoint middle = (QPointF(k, k) * ratio).toPoint();
            p.fillRect(QRect(left + kx, top + ky, midWidth, midHeight), QColor::fromRgba(source.pixel(middle)));
        }
    }
};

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
    if (!m_shadow)
        m_shadow = std::make_unique<PanelShadow>();
    if (m_shadow->panel && m_shadow->panel != panel && m_shadow->panel != m_panel)
        m_shadow->panel->removeEventFilter(this);
    m_shadow->panel = panel;
    m_shadow->blur = std::max(0, blur);
    m_shadow->offset = offset;
    m_shadow->color = color;
    m_shadow->radius = radius;
    m_shadow->image = QImage();
    panel->installEventFilter(this);
    update();
}

void Overlay::setPanelShadowRadius(qreal radius)
{
    if (!m_shadow || m_shadow->radius == radius)
        return;
    m_shadow->radius = radius;
    m_shadow->image = QImage();
    if (m_shadow->panel)
        update(m_shadow->area(m_shadow->panel->geometry()));
}

void Overlay::paintPanelShadow(QPainter& p) const
{
    if (!m_shadow || !m_shadow->panel || m_shadow->panel->isHidden())
        return;
    m_shadow->paint(p, m_shadow->panel->geometry(), devicePixelRatioF());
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
    if (m_shadow && watched == m_shadow->panel) {
        // The shadow follows its panel: where it was and where it is now.
        const QWidget* panel = m_shadow->panel;
        switch (event->type()) {
        case QEvent::Move:
            update(m_shadow->area(QRect(static_cast<QMoveEvent*>(event)->oldPos(), panel->size())) |
                   m_shadow->area(panel->geometry()));
            break;
        case QEvent::Resize:
            update(m_shadow->area(QRect(panel->pos(), static_cast<QResizeEvent*>(event)->oldSize())) |
                   m_shadow->area(panel->geometry()));
            break;
        case QEvent::Show:
        case QEvent::Hide:
            update(m_shadow->area(panel->geometry()));
            break;
        default:
            break;
        }
    }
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
    paintPanelShadow(p);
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
