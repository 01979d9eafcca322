/*
 * Shows message bars at the bottom of a window, one at a time, and builds the app's toasts on
 * them. SnackBarHost is a child of the window and holds the queue; it wraps the front entry in a
 * SnackBarWidget, which reports its end through dismissed(). That signal or the timer leads to
 * showNext(), which closes the current bar before taking another. The host follows the window's
 * size through an event filter and, for bars with an action, reserves room in the window's
 * contents margins. Toasts skip the queue by clearing the host first.
 */
#include "shared/widgets/snackbar_utils.h"

#include "core/platform/platform.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/shown_text.h"
#include "shared/theme/theme.h"

#include <QDialog>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>

namespace vpos {

// --- SnackBarWidget ---

SnackBarWidget::SnackBarWidget(const SnackBar& bar, QWidget* parent) : QWidget(parent), m_bar(bar)
{
    setObjectName(bar.objectName.isEmpty() ? QStringLiteral("snackBar") : bar.objectName);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, bar.actionLabel.isEmpty() ? 16 : 8, 14);
    row->setSpacing(8);
    // A content factory takes precedence over the text and is called once for this widget.
    if (bar.content) {
        row->addWidget(bar.content(), 1);
    } else {
        // A leading sign ("✅ Kassenlade geöffnet") is drawn with the icon font.
        const LeadingSign sign = splitLeadingSign(bar.text);
        if (sign.icon) {
            auto* glyph = new QLabel(this);
            glyph->setObjectName(QStringLiteral("snackBarSign"));
            glyph->setPixmap(icons::pixmap(sign.icon, theme::color(ColorRole::OnSnackBar), 20, devicePixelRatioF()));
            glyph->setFixedSize(20, 20);
            row->addWidget(glyph, 0, Qt::AlignVCenter);
        }
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("snackBarText"));  // styled in app_style.qss
        label->setText(drawableText(sign.rest, label->font()));
        label->setWordWrap(true);
        row->addWidget(label, 1);
    }
    if (!bar.actionLabel.isEmpty()) {
        auto* action = new QPushButton(bar.actionLabel, this);
        action->setObjectName(QStringLiteral("snackBarAction"));
        action->setCursor(Qt::PointingHandCursor);
        action->setFlat(true);
        action->setMinimumHeight(theme::kTouchTarget);
        // The shape comes from app_style.qss; the colour is the bar's.
        action->setStyleSheet(QStringLiteral("color: %1;").arg(bar.actionColor.name()));
        connect(action, &QPushButton::clicked, this, &SnackBarWidget::triggerAction);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
}

// The callback runs before the signal. If it clears the host, this bar is no longer the current
// one and the host ignores the dismissal.
void SnackBarWidget::triggerAction()
{
    if (m_bar.onAction)
        m_bar.onAction();
    Q_EMIT dismissed();
}

void SnackBarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_bar.radius, m_bar.radius);
    p.fillPath(path, m_bar.background.value_or(theme::color(ColorRole::SnackBar)));
}

// Swiping the bar sideways dismisses it.
void SnackBarWidget::mousePressEvent(QMouseEvent* e)
{
    // Global coordinates are needed because the bar itself moves under the pointer; local ones
    // would shift with it.
    m_pressX = int(e->globalPosition().x());
    m_homeX = x();
}

void SnackBarWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (m_pressX < 0)
        return;
    move(m_homeX + int(e->globalPosition().x()) - m_pressX, y());
}

void SnackBarWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_pressX < 0)
        return;
    const int dx = int(e->globalPosition().x()) - m_pressX;
    m_pressX = -1;
    // A bar 360 wide goes once it was dragged more than 120 pixels either way; otherwise it
    // returns to where the press found it.
    if (std::abs(dx) > width() / 3)
        Q_EMIT dismissed();
    else
        move(m_homeX, y());
}

// --- SnackBarHost ---

SnackBarHost* SnackBarHost::of(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    // Bars of a dialog belong to the window beneath it.
    while (window && qobject_cast<QDialog*>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    if (!window)
        return nullptr;
    // Looking among direct children finds the host made earlier, so callers in the same window
    // share one queue.
    if (auto* host = window->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new SnackBarHost(window);
}

SnackBarHost::SnackBarHost(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("snackBarHost"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_NoSystemBackground);
    // The host is in no layout, so it has to watch the window to stay at its bottom edge.
    window->installEventFilter(this);
    hide();
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QWidget::eventFilter(watched, event);
}

// While a bar is up, new ones wait. A bar with an action has no timer, so those behind it wait
// until it is dismissed or the host is cleared.
void SnackBarHost::show(SnackBar bar)
{
    m_queue.push_back(std::move(bar));
    if (!m_current)
        showNext();
}

// Emptying the queue comes first, and closeCurrent() does not advance, so nothing follows the
// closed bar.
void SnackBarHost::clear()
{
    m_queue.clear();
    closeCurrent();
}

// This can run inside a signal of the very bar or timer it removes, so both are released with
// deleteLater() instead of being destroyed at once. The pointers are reset right away, which makes
// a second call harmless.
void SnackBarHost::closeCurrent()
{
    if (m_timer)
        m_timer->deleteLater();
    m_timer = nullptr;
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
        m_current = nullptr;
    }
    reserve(0);
    hide();
}

void SnackBarHost::showNext()
{
    closeCurrent();
    if (m_queue.empty())
        return;
    const SnackBar bar = std::move(m_queue.front());
    m_queue.pop_front();

    m_current = new SnackBarWidget(bar, this);
    // The bar is captured with its own pointer because a closed one lives on until the event loop
    // deletes it; a late signal from it must not skip the bar that replaced it.
    connect(m_current, &SnackBarWidget::dismissed, this, [this, w = QPointer(m_current)] {
        if (w && w == m_current)
            showNext();
    });
    // Only bars without an action time out; the others stay until the user acts, swipes or the
    // host is cleared.
    if (bar.actionLabel.isEmpty()) {
        platform::Timer* timer = platform::clock().createTimer(this);
        timer->setSingleShot(true);
        connect(timer, &platform::Timer::timeout, this, [this, w = QPointer(m_current)] {
            if (w && w == m_current)
                showNext();
        });
        timer->start(bar.duration);
        m_timer = timer;
    }
    // Qualified because show(SnackBar) hides the inherited overload.
    QWidget::show();
    raise();
    // Must come before the animation below, which reads the bar's final position from pos().
    place();
    m_current->show();

    if (bar.animateIn) {
        auto* effect = new QGraphicsOpacityEffect(m_current);
        m_current->setGraphicsEffect(effect);
        auto* group = new QParallelAnimationGroup(m_current);
        auto* fade = new QPropertyAnimation(effect, "opacity", group);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(220);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        auto* slide = new QPropertyAnimation(m_current, "pos", group);
        slide->setStartValue(m_current->pos() + QPoint(16, 0));
        slide->setEndValue(m_current->pos());
        slide->setDuration(220);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        // The effect is needed only for the fade; while set, it makes the bar render through an
        // offscreen image on each repaint.
        connect(group, &QAbstractAnimation::finished, m_current, [w = QPointer(m_current)] {
            if (w)
                w->setGraphicsEffect(nullptr);
        });
        group->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Runs when a bar appears and whenever the window is resized or shown, so it works out everything
// anew from the window's current size.
void SnackBarHost::place()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    if (!m_current) {
        reserve(0);
        setGeometry(0, 0, 0, 0);
        return;
    }
    const SnackBar& bar = m_current->bar();
    const int w = bar.width.value_or(window->width() - bar.margin.left() - bar.margin.right());
    m_current->setFixedWidth(std::max(0, w));
    m_current->adjustSize();
    // heightForWidth() gives the height of the wrapped text at this width; it is -1 when the
    // layout does not depend on width, and then the size hint serves.
    const int h = m_current->heightForWidth(w) > 0 ? m_current->heightForWidth(w) : m_current->sizeHint().height();
    m_current->resize(w, h);
    // The host covers only the bar, so everything else stays usable.
    setGeometry(bar.margin.left(), window->height() - bar.margin.bottom() - h, w, h);
    m_current->move(0, 0);
    // A bar that stays gets a strip of its own below the content, with the
    // bar's bottom margin as a gap above it too.
    const bool stays = !bar.actionLabel.isEmpty();
    // With a height of 48, a top margin of 0 and a bottom margin of 16, this reserves 48 + 16 + 16
    // = 80. Bars that time out float over the content and reserve nothing.
    reserve(stays ? h + bar.margin.bottom() + std::max(bar.margin.top(), bar.margin.bottom()) : 0);
    raise();
}

// The window's layout lays its content out inside the contents margins: the
// bottom one grows by the reserved height and shrinks back when it ends.
void SnackBarHost::reserve(int height)
{
    QWidget* window = parentWidget();
    if (!window || height == m_reserved)
        return;
    QMargins margins = window->contentsMargins();
    // Only the host's own share is exchanged, so a margin the window had is kept: 10 becomes 90
    // with 80 reserved, and 90 - 80 + 0 = 10 again afterwards.
    margins.setBottom(std::max(0, margins.bottom() - m_reserved + height));
    m_reserved = height;
    window->setContentsMargins(margins);
}

// --- toasts ---

ToastType toastTypeForColor(const std::optional<QColor>& background)
{
    if (!background)
        return ToastType::info;
    // The mask drops the alpha byte that rgb() fills with 0xFF. Matching is exact, so any other
    // shade, even a close one, counts as info.
    const QRgb rgb = background->rgb() & 0xFFFFFF;
    switch (rgb) {
    case 0xF44336:
    case 0xD32F2F: return ToastType::error;
    case 0xFF9800:
    case 0xF57C00: return ToastType::warning;
    case 0x4CAF50:
    case 0x388E3C: return ToastType::success;
    default: return ToastType::info;
    }
}

namespace {

struct ToastLook {
    const char* icon;
    QColor background;
};

ToastLook lookOf(ToastType type)
{
    switch (type) {
    case ToastType::success: return {"check_circle", material::green(700)};
    case ToastType::error: return {"error_outline", material::red(700)};
    case ToastType::warning: return {"warning_amber", material::orange(700)};
    // Info leaves the switch for the return below, which also serves as the default.
    case ToastType::info: break;
    }
    return {"info_outline", theme::color(ColorRole::Info)};
}

void showToast(QWidget* context, std::chrono::milliseconds duration, ToastType type, const QString& message,
               std::function<QWidget*()> readyMade)
{
    SnackBarHost* host = SnackBarHost::of(context);
    if (!host)
        return;
    const ToastLook look = lookOf(type);
    const int screenWidth = host->parentWidget()->width();

    SnackBar bar;
    bar.objectName = QStringLiteral("appToast");
    bar.text = message;
    bar.background = look.background;
    bar.duration = duration;
    bar.animateIn = true;
    // Above 392 (360 plus 16 on both sides) the toast is 360 wide at the right: a window of 1000
    // gives left 624 and width 360. Narrower ones fill the window between the side margins, so 300
    // gives 268.
    const int left = screenWidth > 392 ? screenWidth - 360 - 16 : 16;
    bar.margin = QMargins(left, 0, 16, 16);
    bar.width = screenWidth - left - 16;
    // The factory runs later, when the host builds the bar, so it captures its values by copy.
    bar.content = [icon = QString::fromLatin1(look.icon), message, readyMade]() -> QWidget* {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* glyph = new QLabel;
        glyph->setPixmap(icons::pixmap(icon.toStdString(), Qt::white, 18, 2.0));
        glyph->setFixedSize(18, 18);
        layout->addWidget(glyph, 0, Qt::AlignVCenter);
        if (readyMade) {
            layout->addWidget(readyMade(), 1);
        } else {
            // The toast's icon tells what a leading sign of the message would.
            auto* text = new QLabel;
            text->setObjectName(QStringLiteral("toastMessage"));
            text->setText(drawableText(splitLeadingSign(message).rest, text->font()));
            text->setWordWrap(true);
            layout->addWidget(text, 1);
        }
        return row;
    };
    // Clearing first makes a new toast replace the current bar and all waiting ones, and lets
    // show() display it at once.
    host->clear();
    host->show(std::move(bar));
}

}  // namespace

void showAppToast(QWidget* context, const QString& message, ToastType type, std::chrono::milliseconds duration)
{
    showToast(context, duration, type, message, nullptr);
}

// Only the duration, the text or content, and the type derived from the background carry over; the
// toast sets its own colour, width and margins and has no action.
void showAppToastFromSnackBar(QWidget* context, const SnackBar& snackBar)
{
    const ToastType type = toastTypeForColor(snackBar.background);
    if (!snackBar.content && !snackBar.text.isEmpty())
        showToast(context, snackBar.duration, type, snackBar.text, nullptr);
    else if (snackBar.content)
        showToast(context, snackBar.duration, type, QString(), snackBar.content);
    else
        showToast(context, snackBar.duration, type, QString(), [] { return new QWidget; });
}

}  // namespace vpos
