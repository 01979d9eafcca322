/*
 * Presents an exception to the user as a panel in place of a screen's content, as a detailed bar
 * or as a short toast. The panel and the bar take title, colour, icon and retryability from
 * ErrorHandler::handleError(), and all three take their message from userMessage(). The panel's
 * constructor builds its widgets and then calls setError(), the same path later failures use. The
 * toast also writes the technical text to a log.
 */
#include "shared/widgets/error_widget.h"

#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/utils/log.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace vpos {

QString userMessage(const std::exception_ptr& error) { return ErrorHandler::userMessage(error); }

// Draws a round tinted background with the icon glyph over it. Both setters only store values and
// request a repaint, so the animation can call setScale() for each step without touching the
// layout.
class AppErrorWidget::IconBadge : public QWidget {
public:
    explicit IconBadge(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(104, 104);  // 64 icon + 2 x 20 margin
    }
    void setIcon(QString icon, QColor color)
    {
        m_icon = std::move(icon);
        m_color = color;
        update();
    }
    void setScale(qreal s)
    {
        m_scale = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the centre, scales, and moves it back, so the badge grows from its
        // middle instead of its top left corner.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(m_scale, m_scale);
        p.translate(-width() / 2.0, -height() / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(material::withOpacity(m_color, 10));
        p.drawEllipse(rect());
        p.setFont(icons::font(64));
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignCenter, icons::glyph(m_icon.toStdString()));
    }

private:
    QString m_icon;
    QColor m_color;
    qreal m_scale = 1.0;
};

AppErrorWidget::AppErrorWidget(std::exception_ptr error, std::function<void()> onRetry, QString contextLabel,
                               QString actionLabel, std::function<void()> onAction, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appErrorWidget"));
    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    auto* column = new QWidget(this);
    column->setFixedWidth(400);
    outer->addWidget(column, 0, Qt::AlignCenter);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(0);

    m_badge = new IconBadge(column);
    v->addWidget(m_badge, 0, Qt::AlignHCenter);
    v->addSpacing(24);

    // Shared by the title, the message and the support line. The captures are references, which is
    // fine because the lambda is only called inside this constructor.
    auto label = [&](int px, bool bold, const char* name) {
        auto* l = new QLabel(column);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignHCenter);
        QFont f = l->font();
        f.setPixelSize(px);
        f.setBold(bold);
        l->setFont(f);
        return l;
    };
    m_title = label(24, true, "errorTitle");
    theme::setTextRole(m_title, ColorRole::Text);
    v->addWidget(m_title);
    v->addSpacing(12);
    m_message = label(16, false, "errorMessage");
    // The message is wrapped in a div for its line height, so the label must read it as rich text
    // and setError() must escape it.
    m_message->setTextFormat(Qt::RichText);
    theme::setTextRole(m_message, ColorRole::TextSecondary);
    v->addWidget(m_message);
    v->addSpacing(16);

    m_context = new QLabel(column);
    m_context->setObjectName(QStringLiteral("errorContext"));  // styled in app_style.qss
    m_context->setAlignment(Qt::AlignCenter);
    m_context->setWordWrap(true);
    v->addWidget(m_context);
    v->addSpacing(32);

    // Made with the first failure that a retry can mend; hidden for the others.
    auto* retrySlot = new QVBoxLayout;
    // Holds the place above the action button. The retry button may be made long after the rest of
    // the column, and adding it to the column itself would put it at the bottom.
    retrySlot->setContentsMargins(0, 0, 0, 0);
    retrySlot->setSpacing(0);
    v->addLayout(retrySlot);
    // Keeps the retry callback until a button is needed. setError() calls this only while m_retry
    // is null, and m_retry is never reset, so at most one button is made.
    m_retryFactory = [this, column, retrySlot, onRetry = std::move(onRetry)] {
        m_retry = new MaterialButton(QStringLiteral("Erneut versuchen"), column);
        m_retry->setObjectName(QStringLiteral("retryButton"));
        m_retry->setIconName(QStringLiteral("refresh"));
        // The callback is copied into the connection, and an empty one makes the click do nothing.
        connect(m_retry, &QAbstractButton::clicked, this, [onRetry] {
            if (onRetry)
                onRetry();
        });
        retrySlot->addWidget(m_retry);
        retrySlot->addSpacing(12);
    };

    auto* action = new MaterialButton(actionLabel, column);
    action->setObjectName(QStringLiteral("actionButton"));
    action->setVariant(MaterialButton::Variant::Outlined);
    action->setIconName(QStringLiteral("settings"));
    action->setColorRole(ColorRole::Text);
    connect(action, &QAbstractButton::clicked, this, [onAction] {
        if (onAction)
            onAction();
    });
    v->addWidget(action);
    v->addSpacing(24);
    auto* support = label(12, false, "errorSupport");
    support->setText(QStringLiteral("Wenn das Problem weiterhin besteht, wenden Sie sich bitte an den Support."));
    theme::setTextRole(support, ColorRole::TextFaint);
    v->addWidget(support);

    setContextLabel(contextLabel);
    // Must come last: it writes to the badge, the title and the message and may call
    // m_retryFactory, so all of them have to exist.
    setError(error);
}

void AppErrorWidget::setContextLabel(const QString& label) { m_context->setText(QStringLiteral("Kontext: ") + label); }

void AppErrorWidget::setError(const std::exception_ptr& error)
{
    const ErrorInfo info = ErrorHandler::handleError(error);
    m_badge->setIcon(info.icon, info.color);
    m_title->setText(info.title);
    // Escaping keeps characters of the message from being read as markup: "a < b" is passed on as
    // "a &lt; b" and shows as written.
    m_message->setText(QStringLiteral("<div style='line-height:150%'>") + userMessage(error).toHtmlEscaped() +
                       QStringLiteral("</div>"));
    // A first failure that cannot be retried leaves m_retry null, and a later retryable one
    // creates it here.
    if (info.isRetryable && !m_retry && m_retryFactory)
        m_retryFactory();
    // Once made, the button is reused: it takes the new failure's colour and is hidden or shown
    // again as failures change.
    if (m_retry) {
        m_retry->setColor(info.color);
        m_retry->setVisible(info.isRetryable);
    }
}

void AppErrorWidget::showEvent(QShowEvent*)
{
    // The flag stays set, so hiding the panel and showing it again does not replay the animation.
    if (m_animated)
        return;
    m_animated = true;
    // The badge grows from nothing on first show.
    auto* anim = new QVariantAnimation(this);
    // The elastic curve runs past 1.0 before it settles there, so the scale is briefly larger than
    // its end value.
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(500);
    anim->setEasingCurve(QEasingCurve::OutElastic);
    // With the badge as the receiver, the connection ends when the badge is destroyed, so the
    // captured pointer is not used after that.
    connect(anim, &QVariantAnimation::valueChanged, m_badge, [badge = m_badge](const QVariant& v) { badge->setScale(v.toReal()); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void showErrorSnackBar(QWidget* context, const std::exception_ptr& error)
{
    // With no host for this context nothing is shown and the error is not looked up either.
    SnackBarHost* host = SnackBarHost::of(context);
    if (!host)
        return;
    const ErrorInfo info = ErrorHandler::handleError(error);
    const QString message = userMessage(error);
    SnackBar bar;
    bar.objectName = QStringLiteral("errorSnackBar");
    bar.text = info.title;
    bar.background = info.color;
    bar.radius = 10;
    bar.duration = std::chrono::milliseconds(5000);
    if (!info.isRetryable)
        bar.actionLabel = QStringLiteral("OK");
    // The row is built when this function is called, not here. It captures copies of the info and
    // the message, so it does not depend on locals that are gone by then.
    bar.content = [info, message]() -> QWidget* {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        auto* icon = new QLabel;
        icon->setPixmap(icons::pixmap(info.icon.toStdString(), Qt::white, 24, 2.0));
        h->addWidget(icon, 0, Qt::AlignVCenter);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        auto* title = new QLabel(info.title);
        title->setObjectName(QStringLiteral("errorSnackBarTitle"));
        auto* text = new QLabel(message);
        text->setObjectName(QStringLiteral("errorSnackBarMessage"));
        text->setWordWrap(true);
        col->addWidget(title);
        col->addWidget(text);
        h->addLayout(col, 1);
        return row;
    };
    host->show(std::move(bar));
}

void showErrorToast(QWidget* context, const QString& prefix, const std::exception_ptr& error, const LogCategory& log,
                    std::chrono::milliseconds duration)
{
    // Logged before the toast is requested, with the same prefix, so a log entry can be matched to
    // what the user saw. The log gets errorText(), the screen gets userMessage().
    log(QStringLiteral("❌ ") + prefix + errorText(error));
    showAppToast(context, prefix + userMessage(error), ToastType::error, duration);
}

}  // namespace vpos
