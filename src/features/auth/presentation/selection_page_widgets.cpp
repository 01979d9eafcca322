#include "features/auth/presentation/selection_page_widgets.h"

#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "shared/theme/app_colors.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTextLayout>

namespace vpos {

const QString kAppIconPath = QStringLiteral(":/assets/images/vaskorine-icon.png");

QColor primaryTextColor(bool dark) { return dark ? QColor(Qt::white) : material::black(87); }
QColor secondaryTextColor(bool dark) { return dark ? material::white(70) : material::black(60); }

// --- background ----------------------------------------------------------------

SelectionBackground::SelectionBackground(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("selectionBackground"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SelectionBackground::setHeroImageUrl(const std::optional<QString>& url)
{
    const QString next = url.value_or(QString()).trimmed();
    if (next == m_url)
        return;
    m_url = next;
    m_image = QImage();
    m_blurred = QPixmap();
    ++m_loadGeneration;
    if (!m_url.isEmpty())
        spawn(load(m_url), "SelectionBackground");
    update();
    Q_EMIT imageChanged();
}

void SelectionBackground::setPlain(bool plain)
{
    if (m_plain == plain)
        return;
    m_plain = plain;
    m_blurred = QPixmap();
    update();
    Q_EMIT imageChanged();
}

QCoro::Task<> SelectionBackground::load(QString url)
{
    const QPointer self(this);
    const int generation = m_loadGeneration;
    QImage image;
    try {
        const PlainResponse response = co_await PlainHttp::get(QUrl(url), ApiClient::authHeaders(), std::chrono::seconds(30));
        if (response.isSuccess())
            image.loadFromData(response.body);
    } catch (...) {
        // A picture that cannot be loaded leaves its place empty.
    }
    if (!self || generation != m_loadGeneration || image.isNull())
        co_return;
    m_image = std::move(image);
    m_blurred = QPixmap();
    update();
    Q_EMIT imageChanged();
}

QPixmap SelectionBackground::render(QSize size) const
{
    QPixmap pm(size);
    const bool dark = isDarkTheme(this);
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    if (m_plain) {
        p.fillRect(r, palette().color(QPalette::Window));
    } else if (hasHeroImage()) {
        p.fillRect(r, dark ? QColor(0x12, 0x12, 0x12) : QColor(0x42, 0x42, 0x42));
        if (!m_image.isNull()) {
            // cover: fill the page, cut what sticks out
            const QSizeF scaled = QSizeF(m_image.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target((r.width() - scaled.width()) / 2, (r.height() - scaled.height()) / 2, scaled.width(),
                                scaled.height());
            p.drawImage(target, m_image);
        }
        const qreal radius = 1.08 * std::min(r.width(), r.height());
        QRadialGradient shade(r.center(), radius);
        shade.setColorAt(0.0, material::black(18));
        shade.setColorAt(1.0, material::black(70));
        p.fillRect(r, shade);
    } else {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        if (dark) {
            g.setColorAt(0.0, QColor(0x12, 0x12, 0x12));
            g.setColorAt(0.5, QColor(0x1E, 0x1E, 0x1E));
            g.setColorAt(1.0, QColor(0x2C, 0x2C, 0x2C));
        } else {
            g.setColorAt(0.0, material::grey(50));
            g.setColorAt(0.5, material::grey(100));
            g.setColorAt(1.0, material::grey(300));
        }
        p.fillRect(r, g);
    }
    return pm;
}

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

void SelectionBackground::resizeEvent(QResizeEvent*) { m_blurred = QPixmap(); }

// --- card ----------------------------------------------------------------------

SelectionCard::SelectionCard(SelectionBackground* background, int radius, QWidget* parent)
    : QWidget(parent), m_background(background), m_radius(radius)
{
    setObjectName(QStringLiteral("selectionCard"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(40);
    shadow->setOffset(0, 12);
    shadow->setColor(material::black(25));
    setGraphicsEffect(shadow);
}

void SelectionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    const QPixmap* behind = (m_background && !m_opaque) ? &m_background->blurred() : nullptr;
    if (behind && !behind->isNull()) {
        p.save();
        p.setClipPath(path);
        const QPoint origin = mapTo(m_background, QPoint(0, 0));
        p.drawPixmap(rect(), *behind, QRect(origin, size()));
        p.restore();
        p.fillPath(path, dark ? QColor(0x1E, 0x1E, 0x1E, 170) : material::white(72));
        p.setPen(QPen(dark ? material::white(14) : material::white(60), 1));
    } else {
        p.fillPath(path, dark ? QColor(0x26, 0x26, 0x26, 245) : material::white(96));
        p.setPen(QPen(dark ? material::white(8) : material::black(6), 1));
    }
    p.drawPath(path);
}

// --- small pieces ----------------------------------------------------------------

namespace {
class IconTile : public QWidget {
public:
    IconTile(QPixmap icon, int size, bool dark) : m_icon(std::move(icon)), m_dark(dark) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal radius = width() * 0.27;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        p.fillPath(path, m_dark ? material::white(8) : Qt::white);
        p.setClipPath(path);
        const int inset = width() / 10;
        p.drawPixmap(rect().adjusted(inset, inset, -inset, -inset), m_icon);
    }

private:
    QPixmap m_icon;
    bool m_dark;
};

class Badge : public QWidget {
public:
    Badge(QString icon, QString text, bool dark) : m_icon(std::move(icon)), m_text(std::move(text)), m_dark(dark)
    {
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        setFont(f);
        const int w = 16 + 20 + 6 + QFontMetrics(f).horizontalAdvance(m_text) + 16;
        setFixedSize(w, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(path, m_dark ? material::white(10) : material::blue(50));
        const QColor fg = m_dark ? material::blue(200) : material::blue(800);
        p.setPen(fg);
        p.setFont(icons::font(20));
        p.drawText(QRect(16, 0, 20, height()), Qt::AlignCenter, icons::glyph(m_icon.toStdString()));
        p.setFont(font());
        p.drawText(QRect(16 + 20 + 6, 0, width() - 42, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_icon;
    QString m_text;
    bool m_dark;
};
}  // namespace

QWidget* makeAppIconTile(int size, bool dark)
{
    QPixmap icon(kAppIconPath);
    if (icon.isNull()) {
        auto* none = new QWidget;
        none->setObjectName(QStringLiteral("appIconTile"));
        none->setFixedSize(0, 0);
        none->hide();
        return none;
    }
    auto* tile = new IconTile(icon, size, dark);
    tile->setObjectName(QStringLiteral("appIconTile"));
    return tile;
}

QWidget* makeCountBadge(const QString& icon, int count, bool dark)
{
    auto* badge = new Badge(icon, QString::number(count), dark);
    badge->setObjectName(QStringLiteral("countBadge"));
    badge->setAccessibleName(QString::number(count));
    return badge;
}

QScrollArea* centredInScrollView(QWidget* card, int maxWidth)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("selectionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(24, 24, 24, 24);
    v->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    card->setMaximumWidth(maxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(card, 1000);
    row->addStretch(1);
    v->addLayout(row);
    v->addStretch(1);
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false);  // setWidget() turns it on: the page's background must show through
    return scroll;
}

ElidedLabel::ElidedLabel(QString text, int pixelSize, QFont::Weight weight, QColor color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_color(std::move(color))
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    setFont(f);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setToolTip(m_text);
}

QSize ElidedLabel::sizeHint() const { return {QFontMetrics(font()).horizontalAdvance(m_text), QFontMetrics(font()).height()}; }
QSize ElidedLabel::minimumSizeHint() const { return {40, QFontMetrics(font()).height()}; }

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width()));
}

QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color)
{
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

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
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void paintTileFace(QPainter& p, const QAbstractButton& tile, bool dark, const QColor& lightHover,
                   const QColor& lightPressed)
{
    const QRectF r = QRectF(tile.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 20, 20);
    QColor fill = dark ? material::white(6) : QColor(Qt::white);
    if (tile.underMouse())
        fill = dark ? material::white(10) : lightHover;
    if (tile.isDown())
        fill = dark ? material::white(14) : lightPressed;
    p.fillPath(path, fill);
    p.setPen(QPen(dark ? material::white(12) : material::black(8), 1));
    p.drawPath(path);
}

QCoro::Task<> runStepThenGo(QWidget* page, bool& busy, std::function<QCoro::Task<>()> step, QString route)
{
    if (busy)
        co_return;
    busy = true;
    const QPointer self(page);
    co_await step();
    if (!self)
        co_return;
    busy = false;
    if (auto* router = AppRouter::of(page))
        router->go(route);
}

}  // namespace vpos
