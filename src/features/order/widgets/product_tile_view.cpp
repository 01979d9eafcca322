/*
 * Draws a scrolling area of product tiles, as a plain grid or under section headers, without a
 * child widget per tile. setGrid and setSections take product indexes and a source callback, and
 * relayout turns them into rectangles in content coordinates, which start at the top of the
 * scrolled content. Painting and hit testing walk those rectangles and apply the scroll bar value
 * as the offset. Tile data is not kept: tileAt asks the source each time, so the source must stay
 * callable as long as there are tiles. Fitted names and prices are cached, and a press becomes a
 * tap, a long press or a scroll in the mouse handlers.
 */
#include "features/order/widgets/product_tile_view.h"

#include "shared/theme/material_colors.h"
#include "shared/theme/shown_text.h"
#include "shared/theme/theme.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <string_view>
#include <cmath>
#include <vector>

namespace vpos {

namespace {

constexpr int kHeaderHeight = 44;
constexpr int kSectionGap = 16;
constexpr int kRadius = 12;
// Vertical way in pixels that a press may move and still count as a tap; from 11 on it scrolls.
constexpr int kDragSlop = 10;
constexpr int kLongPressMs = 500;

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with a factor
// of 0.3 ends at 0.15.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

QFont priceFontAt(const QFont& base, int pixelSize)
{
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

// The price at a tile's bottom right, 13 px; a text wider than the tile
// ("Preis eingeben") takes a smaller size, down to 10 px, before it is cut.
std::pair<QFont, QString> fittedPrice(const QFont& base, const QString& text, int width)
{
    // Tries 13, 12 and 11 px; 10 px is left to the fallback below, which alone may cut the text.
    for (int px = 13; px > 10; --px) {
        const QFont f = priceFontAt(base, px);
        if (QFontMetrics(f).horizontalAdvance(text) <= width)
            return {f, text};
    }
    const QFont smallest = priceFontAt(base, 10);
    return {smallest, QFontMetrics(smallest).elidedText(text, Qt::ElideRight, width)};
}

// A measure keeps its unit ("0,5 l"): the space between a digit and a unit
// that ends there becomes a no-break space.
QString keepMeasuresWhole(QString text)
{
    static constexpr std::u16string_view units[] = {u"l", u"cl", u"ml", u"g", u"kg"};
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    // Starts at 1 because the character before is read, and stops before the last one because a
    // unit must follow the space.
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != u' ' || !text[i - 1].isDigit())
            continue;
        const QStringView rest = QStringView(text).mid(i + 1);
        for (const std::u16string_view unit : units) {
            const auto n = qsizetype(unit.size());
            // The unit must end where the word ends: "0,5 l" matches, "2 large" does not, since an
            // "a" follows the "l". The comparison is case-sensitive.
            if (rest.startsWith(QStringView(unit.data(), n)) && (rest.size() == n || !isWordChar(rest[n]))) {
                // One character replaces one character, so the text keeps its length.
                text[i] = QChar(0x00A0);
                break;
            }
        }
    }
    return text;
}

}  // namespace

// Tries the font size from the given one down, pixel by pixel, and takes the first at which the
// text breaks into at most maxLines lines with no word too wide. An ellipsis appears only at the
// smallest size. The returned font carries the chosen size and must be used to draw the lines.
// Empty text, or no width or lines to fill, gives no lines and the font unchanged.
TileLabel tileLabel(const QString& text, const QFont& font, int width, int maxLines, int minPixelSize)
{
    TileLabel label{{}, font};
    const QString simple = keepMeasuresWhole(text.simplified());
    if (simple.isEmpty() || width <= 0 || maxLines <= 0)
        return label;
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the size really used.
    const int largest = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // With a font already smaller than minPixelSize the lower bound is that font's own size, so
    // the loop still runs once and accepts the result.
    for (int size = largest; size >= std::min(largest, minPixelSize); --size) {
        label.font.setPixelSize(size);
        const QFontMetrics fm(label.font);
        // Lines broken between words only (after a space or a hyphen); a
        // word wider than the tile stays whole on its line and is found so.
        QTextLayout layout(simple, label.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        struct Span { int start; int length; bool tooWide; };
        std::vector<Span> spans;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line's start and length are read, as it decides
            // where the line breaks.
            line.setLineWidth(width);
            // Trimmed, so that the space at a line break does not make a fitting line count as too
            // wide.
            const QString part = simple.mid(line.textStart(), line.textLength()).trimmed();
            spans.push_back({line.textStart(), line.textLength(), fm.horizontalAdvance(part) > width});
        }
        layout.endLayout();
        const bool fits = int(spans.size()) <= maxLines &&
                          std::none_of(spans.begin(), spans.end(), [](const Span& s) { return s.tooWide; });
        if (!fits && size > minPixelSize)
            continue;
        // At the smallest size: a word still too wide, or the words beyond
        // the last line, end in an ellipsis.
        label.lines.clear();
        for (int i = 0; i < int(spans.size()) && i < maxLines; ++i) {
            const bool last = i == maxLines - 1 && int(spans.size()) > maxLines;
            // The last permitted line gets all the remaining text, not just its own span, so that
            // the cut shows as an ellipsis. With three spans and two lines, the second line starts
            // at span 1 and runs to the end of the text.
            const QString part = last ? simple.mid(spans[size_t(i)].start).trimmed()
                                      : simple.mid(spans[size_t(i)].start, spans[size_t(i)].length).trimmed();
            QString shown = last || spans[size_t(i)].tooWide ? fm.elidedText(part, Qt::ElideRight, width) : part;
            // The no-break spaces have done their work once the lines are broken; the caller gets
            // ordinary spaces back.
            label.lines << shown.replace(QChar(0x00A0), QLatin1Char(' '));
        }
        break;
    }
    return label;
}

ProductTileView::ProductTileView(QWidget* parent) : QAbstractScrollArea(parent), m_longPress(new QTimer(this))
{
    setObjectName(QStringLiteral("productTiles"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // Scrolling or a new list may have ended the press; then there is no tile to report.
        if (m_pressedTile < 0 || m_dragging)
            return;
        // Makes the release that follows count as part of the long press and not as a tap as well.
        m_longPressed = true;
        Q_EMIT longPressed(tileAt(m_pressedTile).productId);
    });
    // The tiles are painted at the scroll offset, so a new value means painting the viewport anew.
    // qOverload picks the update() without arguments.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

// Replaces the contents with one plain grid and scrolls to the top. The press is dropped first,
// because its tile index belongs to the old list. Section -1 marks tiles without a section;
// relayout comes last since it reads all the fields set here.
void ProductTileView::setGrid(std::vector<int> products, ProductTileSource source)
{
    forgetPress();
    m_sectioned = false;
    m_sections.clear();
    m_products = std::move(products);
    m_source = std::move(source);
    m_sectionOfTile.assign(m_products.size(), -1);
    verticalScrollBar()->setValue(0);
    relayout();
}

// Flattens the sections into one tile list with a parallel list of section numbers: sections of 3
// and 2 products give five tiles with sections 0, 0, 0, 1, 1. The product lists inside the
// sections are emptied afterwards, so m_products is the only place to read them. A section without
// products gets no header, as relayout makes headers from tiles, but sectionNames still lists it.
void ProductTileView::setSections(std::vector<ProductSectionData> sections, ProductTileSource source)
{
    forgetPress();
    m_sectioned = true;
    m_products.clear();
    m_sectionOfTile.clear();
    for (size_t s = 0; s < sections.size(); ++s) {
        m_products.insert(m_products.end(), sections[s].products.begin(), sections[s].products.end());
        m_sectionOfTile.insert(m_sectionOfTile.end(), sections[s].products.size(), int(s));
        sections[s].products.clear();
    }
    m_sections = std::move(sections);
    m_source = std::move(source);
    verticalScrollBar()->setValue(0);
    relayout();
}

// Asks the source anew on each call; the index must lie within m_products. Under sections the
// section's colour replaces the tile's, and clearing ownColor gives the tile the fainter look in
// paintTile.
ProductTileData ProductTileView::tileAt(int index) const
{
    ProductTileData tile = m_source(m_products[size_t(index)]);
    if (m_sectioned) {
        tile.color = m_sections[size_t(m_sectionOfTile[size_t(index)])].color;
        tile.ownColor = false;
    }
    return tile;
}

// With the tile at -1, a later release reports no tap, and the stopped timer reports no long
// press.
void ProductTileView::forgetPress()
{
    m_longPress->stop();
    m_pressedTile = -1;
}

// Only a repaint is needed: the count badge can move the name within its tile, but never the tile
// itself, and names are placed while painting.
void ProductTileView::setUnits(QHash<QString, int> units)
{
    if (units == m_units)
        return;
    m_units = std::move(units);
    viewport()->update();
}

QStringList ProductTileView::productIds() const
{
    QStringList ids;
    ids.reserve(qsizetype(m_products.size()));
    for (int i = 0; i < int(m_products.size()); ++i)
        ids << tileAt(i).productId;
    return ids;
}

QStringList ProductTileView::sectionNames() const
{
    QStringList names;
    for (const ProductSectionData& s : m_sections)
        names << s.name;
    return names;
}

std::optional<ProductTileData> ProductTileView::tile(const QString& productId) const
{
    const int index = indexOf(productId);
    if (index < 0)
        return std::nullopt;
    return tileAt(index);
}

// Scrolls just far enough to show the tile, then returns its rectangle in viewport coordinates, so
// calling this can move the view. With a viewport 600 high at scroll 0, a tile whose bottom is 749
// moves the bar to 749 - 600 + 1 = 150 and then ends at 599. An unknown id gives an empty
// rectangle.
QRect ProductTileView::tileRect(const QString& productId)
{
    const int index = indexOf(productId);
    if (index < 0)
        return {};
    for (const Placed& placed : m_placed) {
        if (placed.tile != index)
            continue;
        QScrollBar* bar = verticalScrollBar();
        if (placed.rect.top() < bar->value())
            bar->setValue(placed.rect.top());
        else if (placed.rect.bottom() > bar->value() + viewport()->height())
            bar->setValue(placed.rect.bottom() - viewport()->height() + 1);
        return placed.rect.translated(0, -bar->value());
    }
    return {};
}

// Builds the id lookup at the first question after a relayout, which costs one source call per
// tile; later questions use the map. When an id occurs in several tiles, the last one wins. An
// unknown id gives -1.
int ProductTileView::indexOf(const QString& productId) const
{
    if (!m_tileIndexMade) {
        m_tileIndex.clear();
        m_tileIndex.reserve(qsizetype(m_products.size()));
        for (int i = 0; i < int(m_products.size()); ++i)
            m_tileIndex.insert(tileAt(i).productId, i);
        m_tileIndexMade = true;
    }
    return m_tileIndex.value(productId, -1);
}

// Keeps the result of tileLabel by text, width and line count. The font is not part of the key, so
// callers must pass the same label font, and changeEvent must empty the cache when the widget's
// font changes. The returned reference holds only until the cache changes again.
const TileLabel& ProductTileView::fittedLabel(const QString& text, const QFont& font, int width, int maxLines) const
{
    FitKey key{text, width, maxLines};
    auto it = m_labels.constFind(key);
    if (it == m_labels.constEnd()) {
        // Bounds the memory by dropping everything; the labels still in use are fitted again when
        // next asked for.
        if (m_labels.size() > 4096)
            m_labels.clear();
        it = m_labels.insert(std::move(key), tileLabel(text, font, width, maxLines, kMinLabelPixelSize));
    }
    return *it;
}

const std::pair<QFont, QString>& ProductTileView::fittedPriceOf(const QString& text, int width) const
{
    FitKey key{text, width, 0};
    auto it = m_prices.constFind(key);
    if (it == m_prices.constEnd()) {
        if (m_prices.size() > 1024)
            m_prices.clear();
        it = m_prices.insert(std::move(key), fittedPrice(font(), text, width));
    }
    return *it;
}

// The cached fits depend on the font without naming it in their key. The tile rectangles do not
// depend on it, so no relayout is needed.
void ProductTileView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_labels.clear();
        m_prices.clear();
    }
}

// Computes all rectangles from the viewport width, with headers and tiles in one list from top to
// bottom. It must run after each change of products, sections or size, and it also voids the id
// lookup and sets the scroll range.
void ProductTileView::relayout()
{
    m_placed.clear();
    m_tileIndex.clear();
    m_tileIndexMade = false;

    const int width = std::max(1, viewport()->width() - 2 * kInset);
    // The fewest columns that keep a tile within kMaxTileWidth. If that were 200 and the gap 10, a
    // width of 850 would give ceil(860 / 210) = 5 columns, each (850 - 40) / 5 = 162 wide.
    const int columns = std::max(1, int(std::ceil(double(width + kGap) / double(kMaxTileWidth + kGap))));
    const double tileWidth = double(width - (columns - 1) * kGap) / columns;
    const int tileHeight = int(std::round(tileWidth / kAspect));
    if (int(tileWidth) != m_laidOutTileWidth) {
        // Labels of the old tile size will not be asked for again.
        m_labels.clear();
        m_prices.clear();
        m_laidOutTileWidth = int(tileWidth);
    }

    int y = kInset;
    int column = 0;
    int section = -1;
    for (int i = 0; i < int(m_products.size()); ++i) {
        if (m_sectioned && m_sectionOfTile[size_t(i)] != section) {
            // An unfinished row has not moved y yet, so its height is added here. After a full row
            // y already lies a tile and kGap further down, and only the difference to kSectionGap
            // is missing. Either way the sections end up kSectionGap apart.
            if (column != 0)
                y += tileHeight + kSectionGap;
            else if (section >= 0)
                y += kSectionGap - kGap;
            column = 0;
            section = m_sectionOfTile[size_t(i)];
            // Tile -1 marks a header; painting and hit testing tell headers from tiles by it.
            m_placed.push_back({-1, section, QRect(kInset, y, width, kHeaderHeight)});
            y += kHeaderHeight + 8;
        }
        // Both edges are rounded from the exact position, so rounding errors do not add up across
        // a row. At a tile width of 100.5 and a gap of 8, say, the first tile spans 0 to 101 and
        // the second 109 to 209.
        const int x = kInset + int(std::round(column * (tileWidth + kGap)));
        const int right = kInset + int(std::round(column * (tileWidth + kGap) + tileWidth));
        m_placed.push_back({i, section, QRect(x, y, right - x, tileHeight)});
        // The last tile never starts a new row, so y stays at the top of the last row and the
        // content height below adds exactly one tile height.
        if (++column == columns && i + 1 < int(m_products.size())) {
            column = 0;
            y += tileHeight + kGap;
        }
    }
    m_contentHeight = m_products.empty() ? 0 : y + tileHeight + (m_sectioned ? kSectionGap : kInset);

    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(tileHeight / 2 + 1);
    // The scroll bar pulls its value back into the new range when the content has become shorter.
    bar->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    viewport()->update();
}

void ProductTileView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Turns the viewport position into a content position first. Headers and the gaps between tiles
// give -1.
int ProductTileView::hitTile(const QPoint& viewportPos) const
{
    const QPoint pos = viewportPos + QPoint(0, verticalScrollBar()->value());
    for (const Placed& placed : m_placed) {
        if (placed.tile >= 0 && placed.rect.contains(pos))
            return placed.tile;
    }
    return -1;
}

void ProductTileView::paintEvent(QPaintEvent*)
{
    // Shapes come from kept images (m_frames); text is antialiased by itself.
    QPainter p(viewport());
    const int scroll = verticalScrollBar()->value();
    const QRect visible(0, scroll, viewport()->width(), viewport()->height());
    p.translate(0, -scroll);
    for (const Placed& placed : m_placed) {
        // Rows out of view are skipped before tileAt, so the source is asked for visible tiles
        // only.
        if (!placed.rect.intersects(visible))
            continue;
        if (placed.tile < 0)
            paintHeader(p, m_sections[size_t(placed.section)], placed.rect);
        else
            paintTile(p, tileAt(placed.tile), placed.rect, m_sectioned);
    }
}

// Draws the icon, if the font can show it, then the name in what is left of the width, and a line
// fading out to the right. Icon and name differ in size, so each baseline is set by its own
// descent to make their lower edges meet.
void ProductTileView::paintHeader(QPainter& p, const ProductSectionData& section, const QRect& rect) const
{
    int x = rect.left();
    const int textBottom = rect.bottom() - 10;
    QFont iconFont = font();
    iconFont.setPixelSize(20);
    if (!section.icon.isEmpty() && canShowText(section.icon, iconFont)) {
        QFont f = iconFont;
        p.setFont(f);
        p.setPen(section.color);
        const QFontMetrics fm(f);
        p.drawText(QPoint(x, textBottom - fm.descent()), section.icon);
        x += fm.horizontalAdvance(section.icon) + 8;
    }
    QFont f = font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(section.color);
    const QFontMetrics fm(f);
    p.drawText(QPoint(x, textBottom - fm.descent()), fm.elidedText(section.name, Qt::ElideRight, rect.right() - x));
    QLinearGradient fade(rect.left(), 0, rect.right(), 0);
    fade.setColorAt(0, withAlpha(section.color, 0.3));
    fade.setColorAt(1, Qt::transparent);
    p.fillRect(QRect(rect.left(), rect.bottom() - 3, rect.width(), 2), fade);
}

QFont ProductTileView::badgeFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}

// Without a badge the rectangle is invalid, which paintTile and placeLabel test to learn whether
// there is one.
QRect ProductTileView::kindBadgeRect(const ProductTileData& tile, const QRect& rect) const
{
    if (!tile.badge)
        return {};
    const QFontMetrics bm(badgeFont());
    return QRect(rect.left() + 6, rect.top() + 6, bm.horizontalAdvance(*tile.badge) + 12, bm.height() + 4);
}

QRect ProductTileView::unitsBadgeRect(const ProductTileData& tile, const QRect& rect) const
{
    const int units = m_units.value(tile.productId);
    if (units <= 0)
        return {};
    const QFontMetrics bm(badgeFont());
    // At least as wide as high, so a short number sits in a circle and a longer one in a pill.
    // With a font height of 14, a text 7 wide gives max(22, 19) = 22, and one 21 wide gives
    // max(22, 33) = 33.
    const int d = std::max(bm.height() + 8, bm.horizontalAdvance(QString::number(units)) + 12);
    return QRect(rect.right() - 6 - d, rect.top() + 6, d, bm.height() + 8);
}

// Finds the room for the name between the badges and the price. A kind badge sends the name below
// it; otherwise a count badge narrows it from the right. Insets and price height are the same as
// in paintTile and must change together with those.
ProductTileView::PlacedLabel ProductTileView::placeLabel(const ProductTileData& tile, const QRect& rect) const
{
    const QRect inner = rect.adjusted(10, 10, -8, -8);
    QFont priceFont = font();
    priceFont.setPixelSize(13);
    priceFont.setBold(true);
    const int priceTop = inner.bottom() - QFontMetrics(priceFont).height();
    QFont labelFont = font();
    labelFont.setPixelSize(kLabelPixelSize);
    labelFont.setWeight(QFont::DemiBold);
    const int lineSpacing = QFontMetrics(labelFont).lineSpacing();
    // Two lines at most, clear of the price; below the kind badge.
    const auto place = [&](int top, int right) {
        // The free height decides the line count: 50 px at a spacing of 19 gives 2, and 15 px
        // gives 0, which is raised to 1.
        const int maxLines = std::clamp((priceTop - 4 - top) / lineSpacing, 1, 2);
        return PlacedLabel{QRect(inner.left(), top, right - inner.left(), priceTop - 4 - top),
                           fittedLabel(tile.label, labelFont, right - inner.left(), maxLines)};
    };
    const QRect kind = kindBadgeRect(tile, rect);
    if (kind.isValid())
        return place(kind.bottom() + 4, inner.right());
    const QRect units = unitsBadgeRect(tile, rect);
    const PlacedLabel beside = place(inner.top(), units.isValid() ? units.left() - 4 : inner.right());
    if (!units.isValid() || beside.label.font.pixelSize() == kLabelPixelSize)
        return beside;
    // A word that fits the tile but not beside the count badge: below the
    // badge in full size when the lines still fit there.
    const PlacedLabel below = place(units.bottom() + 4, inner.right());
    // Below the badge wins only with a larger font and no fewer lines; at equal size the name
    // stays beside the badge.
    return below.label.font.pixelSize() > beside.label.font.pixelSize() &&
                   below.label.lines.size() >= beside.label.lines.size()
               ? below
               : beside;
}

// Uses the same insets and the same cached fit as paintTile, so this is the text as painted,
// ellipsis included.
QString ProductTileView::shownPriceOf(const QString& productId) const
{
    const int index = indexOf(productId);
    if (index < 0)
        return {};
    for (const Placed& placed : m_placed)
        if (placed.tile == index)
            return fittedPriceOf(tileAt(index).price, placed.rect.adjusted(10, 10, -8, -8).width()).second;
    return {};
}

// Goes through placeLabel like the painting, so font size and line breaks are those on screen for
// the current count badge.
TileLabel ProductTileView::tileLabelOf(const QString& productId) const
{
    const int index = indexOf(productId);
    if (index < 0)
        return {};
    for (const Placed& placed : m_placed)
        if (placed.tile == index)
            return placeLabel(tileAt(index), placed.rect).label;
    return {};
}

void ProductTileView::paintTile(QPainter& p, const ProductTileData& tile, const QRect& rect, bool sectioned) const
{
    const bool own = tile.ownColor && !sectioned;
    // A tile with its own colour gets a stronger tint and border, and a stronger tint in the dark
    // theme than in the light one; the others only a hint of colour.
    const double fill = own ? (theme::isDark() ? 0.34 : 0.24) : 0.08;
    const double border = own ? 0.85 : 0.30;
    m_frames.draw(p, rect,
                  {.radius = kRadius,
                   .fill = theme::color(ColorRole::Card).rgba(),
                   .tint = withAlpha(tile.color, fill).rgba(),
                   .stroke = withAlpha(tile.color, border).rgba(),
                   .strokeWidth = own ? 1.5 : 1.0});

    const QRect inner = rect.adjusted(10, 10, -8, -8);
    // price, bottom right
    QFont priceFont = font();
    priceFont.setPixelSize(13);
    priceFont.setBold(true);
    const QFontMetrics pm(priceFont);
    const int priceTop = inner.bottom() - pm.height();
    const auto& [shownFont, shownPrice] = fittedPriceOf(tile.price, inner.width());
    p.setFont(shownFont);
    // darker() with a factor below 100 makes a colour lighter: 70 brightens the price on a dark
    // tile, 130 darkens it on a light one.
    p.setPen(own ? tile.color.darker(theme::isDark() ? 70 : 130) : theme::color(ColorRole::Primary));
    p.drawText(QRect(inner.left(), priceTop, inner.width(), pm.height() + 1), Qt::AlignRight | Qt::AlignVCenter, shownPrice);

    // badges
    p.setFont(badgeFont());
    if (const QRect badge = kindBadgeRect(tile, rect); badge.isValid()) {
        // The badge colour hangs on this exact text; any other badge is blue.
        const bool ret = *tile.badge == QLatin1String("Retoure");
        m_frames.draw(p, badge, {.radius = 6, .fill = (ret ? material::orange() : material::blue()).rgba()});
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, *tile.badge);
    }
    if (const QRect badge = unitsBadgeRect(tile, rect); badge.isValid()) {
        m_frames.draw(p, badge, {.radius = badge.height() / 2.0, .fill = material::green(600).rgba()});
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, QString::number(m_units.value(tile.productId)));
    }

    // the name
    const PlacedLabel placed = placeLabel(tile, rect);
    const QFontMetrics lm(placed.label.font);
    p.setFont(placed.label.font);
    p.setPen(theme::color(ColorRole::Text));
    int y = placed.box.top();
    // The lines are already broken and cut to the box, so each is drawn as it is, without
    // wrapping.
    for (const QString& line : placed.label.lines) {
        p.drawText(QRect(placed.box.left(), y, placed.box.width(), lm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lm.lineSpacing();
    }
}

void ProductTileView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press is noted even beside a tile, so that a drag can start anywhere; only the long
    // press needs a tile.
    m_pressedTile = hitTile(event->position().toPoint());
    m_pressPos = event->position().toPoint();
    m_pressScroll = verticalScrollBar()->value();
    m_dragging = false;
    m_longPressed = false;
    if (m_pressedTile >= 0)
        m_longPress->start();
}

void ProductTileView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint delta = event->position().toPoint() - m_pressPos;
    // Only vertical movement starts a drag, and it then lasts until the next press: moving back to
    // the start does not turn it into a tap again.
    if (!m_dragging && std::abs(delta.y()) > kDragSlop) {
        m_dragging = true;
        m_longPress->stop();
    }
    // Measured from the scroll value at the press, not from the last move. Pressed at scroll 100
    // and moved up by 40, the view stands at 140.
    if (m_dragging)
        verticalScrollBar()->setValue(m_pressScroll - delta.y());
}

void ProductTileView::mouseReleaseEvent(QMouseEvent* event)
{
    m_longPress->stop();
    // Cleared before the signal goes out, so a receiver that sets a new list finds no press left
    // over.
    const int pressed = std::exchange(m_pressedTile, -1);
    if (event->button() != Qt::LeftButton || m_dragging || m_longPressed || pressed < 0)
        return;
    // The release must hit the tile that was pressed; sliding off to a neighbour sideways gives no
    // tap.
    if (hitTile(event->position().toPoint()) == pressed)
        Q_EMIT tapped(tileAt(pressed).productId);
}

}  // namespace vpos
