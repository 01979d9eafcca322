#include "shared/widgets/overlay_dialog.h"

#include "shared/theme/app_colors.h"
#include "shared/theme/material_colors.h"

#include <QCoroSignal>

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vpos {

namespace {
class Card : public QWidget {
public:
    explicit Card(OverlayDialog* dialog) : QWidget(dialog), m_dialog(dialog) { setObjectName(QStringLiteral("dialogCard")); }
    QColor color;
    int radius = 16;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        p.fillPath(path, color);
    }
    void mousePressEvent(QMouseEvent*) override {}  // taps on the card never reach the barrier

private:
    OverlayDialog* m_dialog;
};
}  // namespace

OverlayDialog::OverlayDialog(QWidget* context)
    : QWidget(context ? context->window() : nullptr), m_outcome(std::make_shared<DialogOutcome>())
{
    setObjectName(QStringLiteral("overlayDialog"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_cardColor = isDarkTheme(parentWidget()) ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white);
    auto* card = new Card(this);
    m_card = card;
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 90));
    card->setGraphicsEffect(shadow);
    m_body = new QVBoxLayout(card);
    m_body->setContentsMargins(24, 24, 24, 24);
    m_body->setSpacing(12);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    card->installEventFilter(this);
    hide();
}

OverlayDialog::~OverlayDialog()
{
    // Whoever awaits hears of the end, also when the window takes us along.
    if (!m_outcome->settled) {
        m_outcome->settled = true;
        m_outcome->result = Rejected;
        Q_EMIT m_outcome->ready();
    }
}

void OverlayDialog::setCardWidth(int width)
{
    m_cardWidth = width;
    place();
}

OverlayDialog* OverlayDialog::topmost(QWidget* window)
{
    if (!window)
        return nullptr;
    OverlayDialog* top = nullptr;
    for (auto* d : window->window()->findChildren<OverlayDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isOpen())
            top = d;
    return top;
}

void OverlayDialog::open()
{
    m_open = true;
    static_cast<Card*>(m_card)->color = m_cardColor;
    static_cast<Card*>(m_card)->radius = m_radius;
    place();
    show();
    raise();
    setFocus();
}

QCoro::Task<int> OverlayDialog::exec()
{
    std::shared_ptr<DialogOutcome> outcome = m_outcome;
    open();
    if (!outcome->settled)
        co_await qCoro(outcome.get(), &DialogOutcome::ready);
    co_return outcome->result;
}

void OverlayDialog::done(int result)
{
    if (m_done)
        return;
    m_done = true;
    m_open = false;
    hide();
    m_outcome->result = result;
    m_outcome->settled = true;
    Q_EMIT finished(result);
    Q_EMIT m_outcome->ready();
    deleteLater();
}

void OverlayDialog::place()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    setGeometry(0, 0, window->width(), window->height());
    const int w = std::min(m_cardWidth, window->width() - 32);
    m_card->setFixedWidth(w);
    m_card->adjustSize();
    const int h = std::min(m_card->sizeHint().height(), window->height() - 32);
    m_card->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (m_open && ((watched == parentWidget() && event->type() == QEvent::Resize) ||
                   (watched == m_card && event->type() == QEvent::LayoutRequest)))
        place();
    return QWidget::eventFilter(watched, event);
}

void OverlayDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), material::black(54));
}

void OverlayDialog::mousePressEvent(QMouseEvent*)
{
    if (m_dismissible)
        done(Rejected);
}

void OverlayDialog::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && m_dismissible) {
        done(Rejected);
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace vpos
