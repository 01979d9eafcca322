/*
 * Builds and paints the parts that the closing pages put together: labels, tiles, cards, pills,
 * badges, the failure face and the page frame. Widgets keep their colours right through theme
 * roles or a theme callback, while the painted parts ask for the colour again on every paint. The
 * builders return widgets without a parent, so the caller has to place each one in a layout or
 * hand it on. failableView ties ErrorFace to an AsyncView, and closingPage stacks header, heading
 * and history and narrows them through centred.
 */
#include "features/closing/presentation/closing_widgets.h"

#include "core/error/exceptions.h"
#include "core/routing/routes.h"
#include "shared/routing/app_router.h"
#include "shared/screen/async_view.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/material_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vpos::closing_ui {

// Returns the colour of the moment, so a caller that stores it must ask again after a theme
// change. Purple is a fixed shade; the others are looked up by role. Grey leaves the switch and
// shares the muted fallback at the end.
QColor accentColor(Accent accent)
{
    switch (accent) {
    case Accent::green:
        return theme::color(ColorRole::Success);
    case Accent::blue:
        return theme::color(ColorRole::Accent);
    case Accent::orange:
        return theme::color(ColorRole::Warning);
    case Accent::purple:
        return material::purple(400);
    case Accent::red:
        return theme::color(ColorRole::Danger);
    case Accent::grey:
        break;
    }
    return theme::color(ColorRole::TextMuted);
}

QFont pixelFont(const QFont& base, int px, QFont::Weight weight)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// The colour goes in as a role rather than a fixed value, which leaves the theme in charge of it.
// The object name must be Latin-1 text.
QLabel* textLabel(const QString& text, int px, QFont::Weight weight, ColorRole role, const char* objectName)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    QFont f = label->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    label->setFont(f);
    theme::setTextRole(label, role);
    return label;
}

QLabel* sectionHeading(const QString& text, const char* objectName)
{
    QLabel* label = textLabel(text, 13, QFont::DemiBold, ColorRole::TextMuted, objectName);
    // The font is read back from the label, so the size and weight set by textLabel stay and only
    // the spacing is added.
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(f);
    return label;
}

CardPanel::CardPanel(QWidget* parent) : QWidget(parent) {}

void CardPanel::setAccent(std::optional<Accent> accent)
{
    m_accent = accent;
    update();
}

void CardPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by half a pixel on each side: the one pixel wide outline is centred on the path and
    // would otherwise be cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    if (m_accent) {
        const QColor accent = accentColor(*m_accent);
        p.fillPath(path, theme::tint(ColorRole::Card, accent, 12));
        p.setPen(QPen(material::withOpacity(accent, 45), 1));
    } else {
        p.fillPath(path, theme::color(ColorRole::Card));
        p.setPen(QPen(theme::color(ColorRole::Outline), 1));
    }
    p.drawPath(path);
}

FigureTile::FigureTile(const QString& label, std::optional<Accent> accent, const char* objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    m_value = new QLabel;
    m_value->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Value"));
    QFont f = m_value->font();
    f.setPixelSize(20);
    f.setWeight(QFont::Bold);
    m_value->setFont(f);
    if (accent) {
        // The accent follows the theme where it is a role.
        auto colour = [label = m_value, accent = *accent] {
            label->setStyleSheet(QStringLiteral("color: %1;").arg(accentColor(accent).name()));
        };
        // The style sheet holds the colour as fixed text and cannot follow a role by itself. It is
        // therefore written once now and again whenever the theme changes.
        colour();
        theme::onChange(m_value, colour);
    } else {
        theme::setTextRole(m_value, ColorRole::Text);
    }
    v->addWidget(m_value);
    v->addWidget(textLabel(label, 12, QFont::Normal, ColorRole::TextMuted, "figureLabel"));
}

void FigureTile::setValue(const QString& value)
{
    if (m_value->text() != value)
        m_value->setText(value);
}

QString FigureTile::value() const { return m_value->text(); }

// The pill is as wide as its text plus 8 pixels on each side and is never shortened to fit `area`.
// Callers can use the returned width to place what stands next to it.
int paintPill(QPainter& p, const QRect& area, Qt::Alignment align, const QString& text, const QColor& accent,
              const QFont& base)
{
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    const int width = QFontMetrics(f).horizontalAdvance(text) + 16;
    const int height = 22;
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. With an area from x =
    // 0 that is 100 wide, right() is 99, and a pill of 40 starts at 60 and ends flush at 99.
    const int x = align.testFlag(Qt::AlignRight) ? area.right() - width + 1 : area.left();
    const QRect pill(x, area.top() + (area.height() - height) / 2, width, height);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(material::withOpacity(accent, 16));
    p.drawRoundedRect(pill, height / 2.0, height / 2.0);
    p.setFont(f);
    p.setPen(accent);
    p.drawText(pill, Qt::AlignCenter, text);
    p.restore();
    return width;
}

// The icon wins: `letter` is drawn only when `icon` is empty. Both sizes grow with the circle's
// height: at 44 pixels the icon gets 44 / 2 + 2 = 24, the letter 88 / 5 + 2 = 19 in whole numbers.
// Painter state is saved and restored, so the caller's pen, brush and font survive.
void paintBadge(QPainter& p, const QRect& circle, const QColor& accent, const QString& icon, const QString& letter,
                const QFont& base)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(material::withOpacity(accent, 15));
    p.drawEllipse(circle);
    p.setPen(accent);
    if (!icon.isEmpty()) {
        p.setFont(icons::font(circle.height() / 2 + 2));
        p.drawText(circle, Qt::AlignCenter, icons::glyph(icon.toStdString()));
    } else {
        QFont f = base;
        f.setPixelSize(circle.height() * 2 / 5 + 2);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.drawText(circle, Qt::AlignCenter, letter);
    }
    p.restore();
}

ErrorFace::ErrorFace(const char* objectName, bool withRetry, QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 24, 16, 24);
    v->setAlignment(Qt::AlignCenter);
    v->setSpacing(12);
    auto* icon = new QLabel(icons::glyph("error_outline"));
    icon->setFont(icons::font(56));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(material::red().name()));   // the error's red in both themes
    v->addWidget(icon);
    m_message = textLabel(QString(), 15, QFont::Normal, ColorRole::TextSecondary, "errorFaceMessage");
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFixedWidth(480);
    v->addWidget(m_message, 0, Qt::AlignHCenter);
    // Without a retry m_retry stays null, and so does retryButton(); callers must know which kind
    // they built before they connect to it.
    if (withRetry) {
        m_retry = new MaterialButton(QStringLiteral("Erneut versuchen"));
        m_retry->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Retry"));
        m_retry->setIconName(QStringLiteral("refresh"));
        m_retry->setColorRole(ColorRole::Primary);
        m_retry->setForegroundRole(ColorRole::OnPrimary);
        m_retry->setVerticalPadding(12);
        v->addWidget(m_retry, 0, Qt::AlignHCenter);
    }
}

void ErrorFace::setError(const std::exception_ptr& error)
{
    m_message->setText(QStringLiteral("Fehler: ") + userMessage(error));
}

QString ErrorFace::message() const { return m_message->text(); }

QWidget* centred(QWidget* column, int maxWidth, const QMargins& margins)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(margins);
    column->setMaximumWidth(maxWidth);
    // The column alone has a stretch factor, so it takes the whole width until it reaches its
    // maximum; only then do the two empty stretches share the rest. With a maximum of 820 and no
    // margins, a holder of 1200 pixels leaves 190 on each side.
    row->addStretch(0);
    row->addWidget(column, 1);
    row->addStretch(0);
    return holder;
}

QWidget* closingPage(QWidget* header, QWidget* history, const char* headingName)
{
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    // No bottom margin: the history reaches the page's lower edge, and a list that wants space
    // after its last card brings its own.
    v->setContentsMargins(16, 16, 16, 0);
    v->setSpacing(12);
    v->addWidget(header);
    v->addWidget(sectionHeading(QStringLiteral("Bisherige Abschlüsse"), headingName));
    v->addWidget(history, 1);
    return centred(column, 820, QMargins());
}

AsyncView* failableView(QWidget* content, const char* errorName, std::function<void()> retry, const LogCategory& log)
{
    auto* view = new AsyncView(content);
    const QString name = QString::fromLatin1(errorName);
    // The first function builds the face, the second fills in the failure and finds the face by
    // its object name. Nothing else inside the view may carry that name. `errorName` is kept as a
    // bare pointer for later calls, so it has to be a string literal or live as long as the view.
    view->setErrorFace(
        [errorName, retry, view] {
            auto* face = new ErrorFace(errorName, bool(retry));
            if (retry)
                QObject::connect(face->retryButton(), &QAbstractButton::clicked, view, retry);
            return face;
        },
        [view, name, log](const std::exception_ptr& error) {
            log(QStringLiteral("❌ ") + errorText(error));
            if (auto* face = view->findChild<ErrorFace*>(name))
                face->setError(error);
        });
    return view;
}

// A page opened directly has nothing below it to return to; the branch's map takes that place.
// Without a router around the page nothing happens.
void leavePage(QWidget* page, const QString& branchId)
{
    AppRouter* router = AppRouter::of(page);
    if (!router)
        return;
    if (router->canPop())
        router->pop();
    else
        router->go(routes::map(branchId));
}

}  // namespace vpos::closing_ui
