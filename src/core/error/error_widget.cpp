/*
 * Shows a failure as a panel or as a snack bar, both filled from ErrorHandler::handleError(). The
 * panel builds all its children once in the constructor, and its first show event starts an
 * animation that drives the badge's scale. Whether the failure is retryable decides if the panel
 * has a retry button and if the bar has an "OK" label. The snack bar only hands a description and
 * a content factory to the host found for the given widget.
 */
#include "core/error/error_widget.h"

#include "core/error/error_handler.h"
#include "core/utils/snackbar_utils.h"
#include "shared/theme/app_colors.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/material_button.h"

#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace vpos {

// Paints the circle and the glyph itself, so one scale factor changes both together. The widget's
// own size stays fixed, so the layout around it does not move during the animation.
class AppErrorWidget::IconBadge : public QWidget {
public:
    IconBadge(QString icon, QColor color, QWidget* parent) : QWidget(parent), m_icon(std::move(icon)), m_color(color)
    {
        setFixedSize(104, 104);  // 64 icon + 2 x 20 margin
    }
    void setScale(qreal s)
    {
        m_scale = s;
        // Only schedules a repaint; paintEvent() later reads the scale that is current by then.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre, scaling and moving back makes the badge grow around its
        // middle instead of its top left corner. At scale 0.5 the circle spans 26 to 78 of the 104
        // pixels in both directions.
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
    // A null error is accepted too and gives the "unexpected" texts.
    const ErrorInfo info = ErrorHandler::handleError(error);
    // The light or dark colours are chosen once here, from the parent's theme when there is a
    // parent.
    const bool dark = isDarkTheme(parent ? parent : this);

    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    auto* column = new QWidget(this);
    // The margins of 32 on each side leave 336 pixels of width for the texts and buttons.
    column->setFixedWidth(400);
    outer->addWidget(column, 0, Qt::AlignCenter);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(32, 32, 32, 32);
    // With no spacing of its own, the layout leaves just the gaps added by addSpacing().
    v->setSpacing(0);

    m_badge = new IconBadge(info.icon, info.color, column);
    v->addWidget(m_badge, 0, Qt::AlignHCenter);
    v->addSpacing(24);

    // Captures by reference, which holds because the lambda is only called inside this
    // constructor. WindowText is the palette role a QLabel draws its text with.
    auto label = [&](const QString& text, int px, bool bold, QColor color, const char* name) {
        auto* l = new QLabel(text, column);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignHCenter);
        QFont f = l->font();
        f.setPixelSize(px);
        f.setBold(bold);
        l->setFont(f);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, color);
        l->setPalette(pal);
        return l;
    };
    v->addWidget(label(info.title, 24, true, dark ? QColor(Qt::white) : material::black(87), "errorTitle"));
    v->addSpacing(12);
    auto* message = label(info.message, 16, false, dark ? material::white(70) : material::black(54), "errorMessage");
    // A QLabel has no line height setting for plain text, so the message is wrapped in HTML.
    // Escaping is needed because the text can come from the failure itself: a "<" in it would
    // otherwise be read as markup.
    message->setText(QStringLiteral("<div style='line-height:150%'>") + info.message.toHtmlEscaped() + QStringLiteral("</div>"));
    message->setTextFormat(Qt::RichText);
    v->addWidget(message);
    v->addSpacing(16);

    auto* contextBox = new QLabel(QStringLiteral("Kontext: ") + contextLabel, column);
    contextBox->setObjectName(QStringLiteral("errorContext"));
    contextBox->setAlignment(Qt::AlignCenter);
    contextBox->setWordWrap(true);
    // HexArgb keeps the alpha of the text colour; plain name() would give "#rrggbb" and make the
    // text opaque.
    contextBox->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 12px; color: %2;"
                                             " font-family: 'DejaVu Sans Mono', monospace; font-size: 12px; }")
                                  .arg(dark ? material::grey(800).name() : material::grey(100).name(),
                                       (dark ? material::white(60) : material::black(45)).name(QColor::HexArgb)));
    v->addWidget(contextBox);
    v->addSpacing(32);

    if (info.isRetryable) {
        auto* retry = new MaterialButton(QStringLiteral("Erneut versuchen"), column);
        retry->setObjectName(QStringLiteral("retryButton"));
        retry->setIconName(QStringLiteral("refresh"));
        retry->setColor(info.color);
        // The callback is copied into the lambda, so it lives as long as the connection. Calling
        // an empty std::function throws std::bad_function_call, hence the test; the button then
        // does nothing.
        connect(retry, &QAbstractButton::clicked, this, [onRetry] {
            if (onRetry)
                onRetry();
        });
        v->addWidget(retry);
        v->addSpacing(12);
    }
    // Unlike the retry button, this one is there for every failure, so the panel always has a
    // button.
    auto* action = new MaterialButton(actionLabel, column);
    action->setObjectName(QStringLiteral("actionButton"));
    action->setVariant(MaterialButton::Variant::Outlined);
    action->setIconName(QStringLiteral("settings"));
    action->setColor(dark ? QColor(Qt::white) : material::black(87));
    connect(action, &QAbstractButton::clicked, this, [onAction] {
        if (onAction)
            onAction();
    });
    v->addWidget(action);
    v->addSpacing(24);
    v->addWidget(label(QStringLiteral("Wenn das Problem weiterhin besteht, wenden Sie sich bitte an den Support."), 12,
                       false, dark ? material::white(38) : material::black(38), "errorSupport"));
}

void AppErrorWidget::showEvent(QShowEvent*)
{
    // Qt sends a show event each time the widget becomes visible again, for example after a page
    // change; the flag keeps the animation to the first one.
    if (m_animated)
        return;
    m_animated = true;
    // The badge grows from nothing on first show.
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(500);
    // OutElastic swings past the end value before it settles, so the scale is briefly above 1.0.
    anim->setEasingCurve(QEasingCurve::OutElastic);
    // With the badge as the context object, the connection ends when the badge is destroyed, so
    // the captured pointer is not used after that.
    connect(anim, &QVariantAnimation::valueChanged, m_badge, [badge = m_badge](const QVariant& v) { badge->setScale(v.toReal()); });
    // The animation deletes itself when it ends; if the panel goes first, it is deleted as the
    // panel's child.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void showErrorSnackBar(QWidget* context, const std::exception_ptr& error)
{
    // Without a host there is nowhere to show the bar; the function returns quietly and the caller
    // is not told.
    SnackBarHost* host = SnackBarHost::of(context);
    if (!host)
        return;
    const ErrorInfo info = ErrorHandler::handleError(error);
    SnackBar bar;
    bar.objectName = QStringLiteral("errorSnackBar");
    bar.text = info.title;
    bar.background = info.color;
    bar.radius = 10;
    bar.duration = std::chrono::milliseconds(5000);
    if (!info.isRetryable)
        bar.actionLabel = QStringLiteral("OK");
    // Captures the texts by value because the factory can run after this function has returned.
    // Each call builds a new row without a parent, so whoever calls it has to take the row over.
    bar.content = [info]() -> QWidget* {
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
        title->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: bold;"));
        auto* message = new QLabel(info.message);
        message->setWordWrap(true);
        message->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
        col->addWidget(title);
        col->addWidget(message);
        // The stretch of 1 gives the text column the width left beside the icon, and the message
        // wraps within it.
        h->addLayout(col, 1);
        return row;
    };
    host->show(std::move(bar));
}

}  // namespace vpos
