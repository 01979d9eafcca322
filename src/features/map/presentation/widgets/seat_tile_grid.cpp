#include "features/map/presentation/widgets/seat_tile_grid.h"

#include "features/map/presentation/widgets/seat_press.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vpos {

using namespace tablemap;

namespace {

QFont sized(const QFont& base, int pixelSize, QFont::Weight weight)
{
    QFont f = base;
    f.setPixelSize(std::max(pixelSize, 1));
    f.setWeight(weight);
    return f;
}

// The width of a tile and the number of rows for a width of the whole grid.
struct Layout {
    GridGeometry g;
    double tileWidth = 0;
    double tileHeight = 0;
};

Layout layoutFor(int width, int geometryWidth)
{
    Layout l;
    l.g = gridGeometry(geometryWidth);
    const double inner = std::max(0, width - 2 * SeatTileGrid::kPadding);
    l.tileWidth = std::max(0.0, (inner - (l.g.columns - 1) * l.g.spacing) / l.g.columns);
    l.tileHeight = l.tileWidth * 3 / 4;
    return l;
}

}  // namespace

SeatTileGrid::SeatTileGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SeatTileGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_press = new SeatPress([this](const QPointF& point) { return seatAt(point); },
                            [this](const QString& seatId) {
                                for (const SeatTile& tile : m_tiles)
                                    if (tile.seatId == seatId)
                                        return tile.state.occupied;
                                return false;
                            },
                            this);
    connect(m_press, &SeatPress::tapped, this, &SeatTileGrid::seatTapped);
    connect(m_press, &SeatPress::longPressed, this, &SeatTileGrid::seatLongPressed);
}

void SeatTileGrid::setAreaWidth(int width)
{
    if (width == m_areaWidth)
        return;
    m_areaWidth = width;
    updateGeometry();
    update();
}

void SeatTileGrid::setTiles(std::vector<SeatTile> tiles)
{
    if (tiles.size() != m_tiles.size()) {
        m_tiles = std::move(tiles);
        updateGeometry();
        update();
        return;
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i] == m_tiles[i])
            continue;
        m_tiles[i] = std::move(tiles[i]);
        update(tileRect(int(i), width()));
    }
}

QRect SeatTileGrid::tileRect(int index, int width) const
{
    const Layout l = layoutFor(width, geometryWidth(width));
    const int column = index % l.g.columns;
    const int row = index / l.g.columns;
    const double x = kPadding + column * (l.tileWidth + l.g.spacing);
    const double y = kPadding + row * (l.tileHeight + l.g.spacing);
    return QRectF(x, y, l.tileWidth, l.tileHeight).toAlignedRect();
}

QRect SeatTileGrid::tileRect(const QString& seatId) const
{
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        if (m_tiles[i].seatId == seatId)
            return tileRect(int(i), width());
    return {};
}

std::optional<QString> SeatTileGrid::seatAt(const QPointF& point) const
{
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        if (QRectF(tileRect(int(i), width())).contains(point))
            return m_tiles[i].seatId;
    return std::nullopt;
}

int SeatTileGrid::heightForWidth(int width) const
{
    const Layout l = layoutFor(width, geometryWidth(width));
    const int rows = (int(m_tiles.size()) + l.g.columns - 1) / l.g.columns;
    if (rows == 0)
        return 2 * kPadding;
    return int(std::ceil(2 * kPadding + rows * l.tileHeight + (rows - 1) * l.g.spacing));
}

QSize SeatTileGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 800;
    return {w, heightForWidth(w)};
}

void SeatTileGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateGeometry();
}

void SeatTileGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const GridGeometry g = geometry();
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const QRect rect = tileRect(int(i), width());
        if (!event->region().intersects(rect))
            continue;
        ++m_paintedTiles;
        paintTile(painter, m_tiles[i], rect, g);
    }
}

void SeatTileGrid::paintTile(QPainter& painter, const SeatTile& tile, const QRect& rect, const GridGeometry& g) const
{
    const TileColors& c = tile.state.colors;
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(c.fill);
    painter.drawRoundedRect(box, 12, 12);

    const QFont nameFont = sized(font(), g.nameSize, QFont::Bold);
    const QFont statusFont = sized(font(), g.statusSize, QFont::Medium);
    const QFont ageFont = sized(font(), g.statusSize - 1, QFont::DemiBold);
    const QFont badgeFont = sized(font(), g.statusSize - 1, QFont::Bold);
    const QFontMetrics nameMetrics(nameFont), statusMetrics(statusFont), ageMetrics(ageFont), badgeMetrics(badgeFont);

    const QString status = tile.state.occupied ? QStringLiteral("Besetzt") : QStringLiteral("Frei");
    const bool hasAge = !tile.state.ageText.isEmpty();
    const bool hasBadge = tile.state.initials.has_value();
    const bool showRow = tile.state.occupied && (hasAge || hasBadge);
    const int badgeHeight = badgeMetrics.height() + 4 + 2;
    const int rowHeight = showRow ? std::max(hasAge ? ageMetrics.height() : 0, hasBadge ? badgeHeight : 0) : 0;
    const int total = nameMetrics.height() + 4 + statusMetrics.height() + (showRow ? 4 + rowHeight : 0);
    int y = rect.top() + (rect.height() - total) / 2;

    const QRect nameRect(rect.left() + 8, y, rect.width() - 16, nameMetrics.height());
    painter.setFont(nameFont);
    painter.setPen(c.text);
    painter.drawText(nameRect, Qt::AlignCenter, nameMetrics.elidedText(tile.name, Qt::ElideRight, nameRect.width()));
    y += nameMetrics.height() + 4;

    painter.setFont(statusFont);
    painter.setPen(c.status);
    painter.drawText(QRect(rect.left() + 8, y, rect.width() - 16, statusMetrics.height()), Qt::AlignCenter,
                     statusMetrics.elidedText(status, Qt::ElideRight, rect.width() - 16));
    y += statusMetrics.height() + 4;
    if (!showRow)
        return;

    const int ageWidth = hasAge ? ageMetrics.horizontalAdvance(tile.state.ageText) : 0;
    const QString initials = tile.state.initials.value_or(QString());
    const int badgeWidth = hasBadge ? badgeMetrics.horizontalAdvance(initials) + 12 + 2 : 0;
    const int rowWidth = ageWidth + (hasAge && hasBadge ? 6 : 0) + badgeWidth;
    int x = rect.left() + (rect.width() - rowWidth) / 2;
    if (hasAge) {
        painter.setFont(ageFont);
        painter.setPen(c.accent);
        painter.drawText(QRect(x, y, ageWidth, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, tile.state.ageText);
        x += ageWidth + (hasBadge ? 6 : 0);
    }
    if (hasBadge) {
        const QRectF badge(x + 0.5, y + (rowHeight - badgeHeight) / 2.0 + 0.5, badgeWidth - 1, badgeHeight - 1);
        painter.setPen(QPen(c.badgeBorder, 1));
        painter.setBrush(c.badgeFill);
        painter.drawRoundedRect(badge, 10, 10);
        painter.setFont(badgeFont);
        painter.setPen(c.text);
        painter.drawText(badge, Qt::AlignCenter, initials);
    }
}

void SeatTileGrid::mousePressEvent(QMouseEvent* event)
{
    if (!m_press->press(event))
        QWidget::mousePressEvent(event);
}

void SeatTileGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press->move(event))
        QWidget::mouseMoveEvent(event);
}

void SeatTileGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_press->release(event))
        QWidget::mouseReleaseEvent(event);
}

}  // namespace vpos
