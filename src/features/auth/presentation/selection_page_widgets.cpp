/*
 * Supplies the shared parts of the selection pages: a background, a card, small painted widgets
 * and functions that assemble them into a page. The background owns the hero picture and a blurred
 * copy of itself, made on demand and discarded when picture, mode, size or palette changes. The
 * card asks for that copy while painting and draws the section lying behind it, or an opaque face
 * when there is none. Widgets are mostly created without a parent and get one when the caller puts
 * their layout in place.
 */
#include "features/auth/presentation/selection_page_widgets.h"

#include "shared/widgets/panel_shadow.h"

#include "core/error/exceptions.h"
#include "core/network/backend_image.h"
#include "core/utils/log.h"
#include "shared/widgets/app_icon.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

namespace vpos {

namespace {
constexpr LogCategory lcBackground("SelectionBackground");
}  // namespace

// --- background ----------------------------------------------------------------

SelectionBackground::SelectionBackground(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("selectionBackground"));
    // Qt then does not clear the widget before painting, so each branch of render() has to fill
    // the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Blank and missing addresses both become the empty string, meaning no picture. A new address
// drops the old picture at once and announces that; if the picture has to be loaded, load()
// announces its arrival separately.
void SelectionBackground::setHeroImageUrl(const std::optional<QString>& url)
{
    const QString next = url.value_or(QString()).trimmed();
    if (next == m_url)
        return;
    m_url = next;
    m_image = QImage();
    m_blurred = QPixmap();
    // Raised even when nothing is loaded afterwards, so that a load still running for the previous
    // address is outdated.
    ++m_loadGeneration;
    if (const auto cached = m_url.isEmpty() ? std::nullopt : cachedBackendImage(m_url))
        m_image = *cached;  // loaded before in this run: shown at once
    else if (!m_url.isEmpty())
        load(m_url);
    update();
    Q_EMIT imageChanged();
}

void SelectionBackground::setPlain(bool plain)
{
    if (m_plain == plain)
        return;
    m_plain = plain;
    // The blurred copy depends on the mode, so it goes with it.
    m_blurred = QPixmap();
    update();
    Q_EMIT imageChanged();
}

ScreenTask SelectionBackground::load(QString url)
{
    // Remembered before the wait and compared after it: with A requested as 1 and B as 2, a late A
    // finds 2 and is dropped. Going from A to B and back to A gives 3, so even the first A is
    // ignored, which comparing addresses would not do.
    const int generation = m_loadGeneration;
    QImage image;
    try {
        image = co_await loadBackendImage(url);
    } catch (const std::exception& e) {
        // A picture that cannot be loaded leaves its place empty.
        lcBackground(QStringLiteral("Hero image failed to load: ") + errorText(e));
    }
    // A failed load leaves the image null and ends here as well, without a repaint.
    if (generation != m_loadGeneration || image.isNull())
        co_return;
    m_image = std::move(image);
    m_blurred = QPixmap();
    update();
    Q_EMIT imageChanged();
}

// Paints the page face into a pixmap, used both for the screen and as the source of the blur, so
// the card's glass matches what surrounds it. Plain mode wins over a hero picture, and the theme's
// gradient is used when there is neither.
QPixmap SelectionBackground::render(QSize size) const
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    if (m_plain) {
        p.fillRect(r, theme::color(ColorRole::PageBackground));
    } else if (hasHeroImage()) {
        // Fills the page by itself while the picture is loading or has failed; the shade below is
        // laid on in either case.
        p.fillRect(r, theme::color(ColorRole::HeroBase));
        if (!m_image.isNull()) {
            // cover: fill the page, cut what sticks out
            const QSizeF scaled = QSizeF(m_image.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
            // Centres the enlarged picture, so the overhang is cut evenly. A 400 by 300 picture on
            // an 800 by 800 page grows to about 1067 by 800 and starts at x = -133.
            const QRectF target((r.width() - scaled.width()) / 2, (r.height() - scaled.height()) / 2, scaled.width(),
                                scaled.height());
            p.drawImage(target, m_image);
        }
        // Measured from the shorter side: on an 800 by 600 page the radius is 648. Beyond it the
        // gradient keeps its last colour.
        const qreal radius = 1.08 * std::min(r.width(), r.height());
        QRadialGradient shade(r.center(), radius);
        shade.setColorAt(0.0, material::black(18));
        shade.setColorAt(1.0, material::black(70));
        p.fillRect(r, shade);
    } else {
        const QList<QColor> stops = theme::backdrop(Backdrop::Selection);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        // Spreads the colours evenly, three of them at 0, 0.5 and 1. A single colour goes to 0,
        // which avoids dividing by zero.
        for (qsizetype i = 0; i < stops.size(); ++i)
            g.setColorAt(stops.size() > 1 ? qreal(i) / qreal(stops.size() - 1) : 0.0, stops[i]);
        p.fillRect(r, g);
    }
    return pm;
}

// Returns a null pixmap in plain mode or without a hero, which tells the card to paint itself
// opaque. Otherwise the copy is made on first use and kept. The reference points to a member that
// the next change replaces, so use it at once.
const QPixmap& SelectionBackground::blurred() const
{
    if (m_plain || !hasHeroImage()) {
        m_blurred = QPixmap();
        return m_blurred;
    }
    if (m_blurred.isNull() || m_blurred.size() != size()) {
        // Shrinking and growing again twice comes close to a Gaussian blur of
        // about 18 px, at a fraction of its cost.
        QImage img = render(size()).toImage();
        // A 1200 by 800 page shrinks to 100 by 66. The lower bound of 1 matters below 12 px, where
        // the division gives 0 and scaling would yield an empty image.
        const QSize small(std::max(1, width() / 12), std::max(1, height() / 12));
        for (int i = 0; i < 2; ++i)
            img = img.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_blurred = QPixmap::fromImage(img);
    }
    return m_blurred;
}

void SelectionBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, render(size()));
}

// Frees the outdated copy; the next call to blurred() makes one in the new size.
void SelectionBackground::resizeEvent(QResizeEvent*) { m_blurred = QPixmap(); }

void SelectionBackground::changeEvent(QEvent* e)
{
    // Another theme: the blurred copy behind the card is painted anew.
    if (e->type() == QEvent::PaletteChange)
        m_blurred = QPixmap();
    QWidget::changeEvent(e);
}

// --- card ----------------------------------------------------------------------

SelectionCard::SelectionCard(SelectionBackground* background, int radius, QWidget* parent)
    : QWidget(parent), m_background(background), m_radius(radius)
{
    setObjectName(QStringLiteral("selectionCard"));
    // Does nothing visible for a card created without a parent; the parent change caught in
    // changeEvent() adds the shadow later.
    castShadow();
}

// The shadow is a widget beside the card: made anew whenever the card gets a parent.
void SelectionCard::castShadow()
{
    delete m_shadow;
    m_shadow = parentWidget() ? new ShadowUnder(this, PanelShadow(40, QPoint(0, 12), material::black(25), m_radius)) : nullptr;
}

void SelectionCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        castShadow();
    QWidget::changeEvent(event);
}

void SelectionCard::setOpaque(bool opaque)
{
    if (m_opaque == opaque)
        return;
    m_opaque = opaque;
    update();
}

// Paints the glass look when the background offers a blurred copy and the card is not set opaque,
// otherwise the solid one. Both share one outline path.
void SelectionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel inwards on each side, so the 1 px border lies fully inside: on a card 100 px
    // wide it is centred on 0.5 and 99.5.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    const QPixmap* behind = (m_background && !m_opaque) ? &m_background->blurred() : nullptr;
    if (behind && !behind->isNull()) {
        p.save();
        p.setClipPath(path);
        // Requires the background to be an ancestor of the card, as mapTo() demands.
        const QPoint origin = mapTo(m_background, QPoint(0, 0));
        // The copy has the size of the page, so the card's own position selects the section: a
        // card at (300, 200) takes its pixels from there, unscaled.
        p.drawPixmap(rect(), *behind, QRect(origin, size()));
        // The clip has to end before the border is drawn, or its outer half would be cut off.
        p.restore();
        p.fillPath(path, theme::color(ColorRole::GlassCard));
        p.setPen(QPen(theme::color(ColorRole::GlassCardBorder), 1));
    } else {
        p.fillPath(path, theme::color(ColorRole::OpaqueCard));
        p.setPen(QPen(theme::color(ColorRole::OpaqueCardBorder), 1));
    }
    p.drawPath(path);
}

// --- small pieces ----------------------------------------------------------------

namespace {
// The icon's side on a tile of `size`: a tenth of the tile free on each side.
int iconSide(int size) { return size - 2 * (size / 10); }
}  // namespace

AppIconTile::AppIconTile(int size, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appIconTile"));
    setTileSize(size);
}

// Whole-number division sets the margin: a tile of 60 has 6 free on each side and an icon of 48, a
// tile of 45 has 4 and 37. paintEvent() uses the same division, so icon and gap fit together.
void AppIconTile::setTileSize(int size)
{
    m_icon = AppIcon::pixmap(iconSide(size), devicePixelRatioF());
    // Without the icon the tile takes no room at all.
    if (m_icon.isNull()) {
        setFixedSize(0, 0);
        hide();
        return;
    }
    setFixedSize(size, size);
}

void AppIconTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal radius = width() * 0.27;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(path, theme::color(ColorRole::IconTile));
    p.setClipPath(path);
    const int inset = width() / 10;
    const qreal dpr = devicePixelRatioF();
    // Renders the icon again when the pixel ratio or the tile size no longer matches: a 48 px icon
    // at ratio 1.5 needs 72 device pixels. Without this it would be stretched and look soft.
    if (m_icon.devicePixelRatio() != dpr || m_icon.width() != qRound(iconSide(width()) * dpr))
        m_icon = AppIcon::pixmap(iconSide(width()), dpr);
    p.drawPixmap(rect().adjusted(inset, inset, -inset, -inset), m_icon);
}

CountBadge::CountBadge(QString icon, QWidget* parent) : QWidget(parent), m_icon(std::move(icon))
{
    setObjectName(QStringLiteral("countBadge"));
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);
    // Comes after setFont(), because the width is measured with that font. The text is still empty
    // here, so "0" counts as a change and gives the badge its first size.
    setCount(0);
}

void CountBadge::setCount(int count)
{
    const QString text = QString::number(count);
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    // Left margin, icon, gap, number and right margin: a number 20 px wide makes 78. paintEvent()
    // repeats the first three as 42, so change both together.
    setFixedSize(16 + 20 + 6 + QFontMetrics(font()).horizontalAdvance(m_text) + 16, 36);
    update();
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half the height as radius makes the ends semicircles.
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(path, theme::color(ColorRole::AccentSoft));
    p.setPen(theme::color(ColorRole::OnAccentSoft));
    p.setFont(icons::font(20));
    p.drawText(QRect(16, 0, 20, height()), Qt::AlignCenter, icons::glyph(m_icon.toStdString()));
    p.setFont(font());
    p.drawText(QRect(16 + 20 + 6, 0, width() - 42, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

ElidedLabel::ElidedLabel(QString text, int pixelSize, QFont::Weight weight, ColorRole role, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_role(role)
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    setFont(f);
    // The layout may assign any width regardless of the text, which is then shortened to fit; the
    // height stays that of one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Keeps the full text readable when the painted one is shortened.
    setToolTip(m_text);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setToolTip(m_text);
    updateGeometry();
    update();
}

void ElidedLabel::setPixelSize(int pixelSize)
{
    QFont f = font();
    // Avoids a new layout pass when the size is unchanged.
    if (f.pixelSize() == pixelSize)
        return;
    f.setPixelSize(pixelSize);
    setFont(f);
}

QSize ElidedLabel::sizeHint() const { return {QFontMetrics(font()).horizontalAdvance(m_text), QFontMetrics(font()).height()}; }
QSize ElidedLabel::minimumSizeHint() const { return {40, QFontMetrics(font()).height()}; }

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(theme::color(m_role));
    // Shortened while painting, so it follows each new width without being stored.
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width()));
}

QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, ColorRole role)
{
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    theme::setTextRole(label, role);
    return label;
}

// The screen must not have a layout yet. The background fills it completely and carries the
// stacked layout, to which the caller adds its faces; one of them shows at a time.
SelectionPage makeSelectionPage(QWidget* screen)
{
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    SelectionPage page;
    page.background = new SelectionBackground(screen);
    outer->addWidget(page.background);
    page.faces = new QStackedLayout(page.background);
    page.faces->setContentsMargins(0, 0, 0, 0);
    return page;
}

// Spinner and message share the centre between two equal stretches; renderSignInFace() decides
// which one is visible.
SignInFace makeSignInFace(const char* spinnerName, const char* messageName)
{
    SignInFace face;
    face.widget = new QWidget;
    auto* v = new QVBoxLayout(face.widget);
    v->setContentsMargins(24, 24, 24, 24);
    v->addStretch(1);
    face.spinner = new LoadingIndicator;
    face.spinner->setObjectName(QLatin1String(spinnerName));
    v->addWidget(face.spinner, 0, Qt::AlignCenter);
    face.message = makeLabel(QString(), 16, QFont::Normal, ColorRole::OnSurface);
    face.message->setObjectName(QLatin1String(messageName));
    face.message->setWordWrap(true);
    face.message->setAlignment(Qt::AlignCenter);
    v->addWidget(face.message, 0, Qt::AlignCenter);
    v->addStretch(1);
    return face;
}

// The error is read only when the sign-in failed, so it may be null otherwise. An earlier message
// keeps its text but is hidden.
void renderSignInFace(const SignInFace& face, bool failed, const std::exception_ptr& error)
{
    face.spinner->setVisible(!failed);
    face.message->setVisible(failed);
    if (failed)
        face.message->setText(QStringLiteral("Fehler: ") + userMessage(error));
}

SelectionHeader makeSelectionHeader(ElidedLabel* title, QWidget* question, const QString& countIcon)
{
    SelectionHeader header;
    header.layout = new QHBoxLayout;
    header.layout->setSpacing(16);
    header.icon = new AppIconTile(60);
    header.layout->addWidget(header.icon, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(title);
    titles->addWidget(question);
    // The titles take all the width left between icon and badge, which is what lets an elided
    // title shorten.
    header.layout->addLayout(titles, 1);
    header.count = new CountBadge(countIcon);
    header.layout->addWidget(header.count, 0, Qt::AlignVCenter);
    return header;
}

// Comes without parent or click handler; both are up to the caller.
MaterialButton* makeLogoutButton()
{
    auto* logout = new MaterialButton(QStringLiteral("Abmelden"));
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setVariant(MaterialButton::Variant::Outlined);
    logout->setIconName(QStringLiteral("logout"));
    logout->setColorRole(ColorRole::Text);
    logout->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return logout;
}

// Breaks the text into at most maxLines lines and shortens the last. With a limit of 2, a text
// needing three lines gives its first line whole and the rest on the second, ending in an
// ellipsis. No width or no lines gives an empty list.
QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    if (width <= 0 || maxLines <= 0)
        return lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Must come before the line's start and length are used, since it decides where the line
        // breaks.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            // Takes everything from here to the end, not just this line, so that the ellipsis
            // appears when text is left over. Simplifying turns line breaks into spaces.
            lines << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void paintTileFace(QPainter& p, const QAbstractButton& tile, const QColor& accent)
{
    const QRectF r = QRectF(tile.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 20, 20);
    QColor fill = theme::color(ColorRole::TileFace);
    if (tile.underMouse())
        fill = theme::tint(ColorRole::TileFace, accent, 10);
    // Tested after hovering, so a pressed tile gets the stronger tint although the mouse is
    // usually over it too.
    if (tile.isDown())
        fill = theme::tint(ColorRole::TileFace, accent, 18);
    p.fillPath(path, fill);
    p.setPen(QPen(theme::color(ColorRole::Outline), 1));
    p.drawPath(path);
}

}  // namespace vpos
