/*
 * Shows tables as tiles of 4:3 in columns, each a button that paints itself. setTiles matches the
 * buttons to the list, while a new area width or a resize places them again; placing, hit testing
 * and lookup by seat all take their rectangles from tileRect. A tap runs from SeatPress through
 * the button's signal to the grid's seatTapped, a long press likewise to seatLongPressed.
 */
#include "features/map/presentation/widgets/seat_tile_grid.h"

#include "features/map/presentation/widgets/seat_press.h"
#include "shared/screen/reused_tiles.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vpos {

using namespace tablemap;

namespace {

// A pixel size must be above zero, and callers pass sizes reduced by one, hence the lower bound.
QFont sized(const QFont& base, int pixelSize, QFont::Weight weight)
{
    QFont f = base;
    f.setPixelSize(std::max(pixelSize, 1));
    f.setWeight(weight);
    return f;
}

// Tile sizes for a width of the whole grid.
struct Layout {
    GridGeometry g;
    // Kept as fractions so that rounding does not add up across columns and rows; tileRect rounds
    // at the very end.
    double tileWidth = 0;
    double tileHeight = 0;
};

// geometryWidth decides columns, spacing and text sizes, while width is the space really shared
// out. With 620 inside the padding, four columns and a spacing of 20, a tile is (620 - 60) / 4 =
// 140 wide and 105 high. The column count is a divisor and must be at least one.
Layout layoutFor(int width, int geometryWidth)
{
    Layout l;
    l.g = gridGeometry(geometryWidth);
    // A width smaller than the padding gives tiles of size zero, not negative ones.
    const double inner = std::max(0, width - 2 * SeatTileGrid::kPadding);
    l.tileWidth = std::max(0.0, (inner - (l.g.columns - 1) * l.g.spacing) / l.g.columns);
    l.tileHeight = l.tileWidth * 3 / 4;
    return l;
}

// Stacks name, status and an optional row of age and initials, and centres them as one block,
// which is why all heights are known before anything is written. Heights of 20, 16 and 18 with
// gaps of 4 make 62, so in a tile 102 high the name starts 20 down.
void paintSeatTile(QPainter& painter, const QFont& base, const SeatTile& tile, const QRect& rect, const GridGeometry& g)
{
    const TileColors& c = tile.state.colors;
    // Half a pixel inward puts the one-pixel border on whole pixels and inside the tile.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(c.fill);
    painter.drawRoundedRect(box, 12, 12);

    const QFont nameFont = sized(base, g.nameSize, QFont::Bold);
    const QFont statusFont = sized(base, g.statusSize, QFont::Medium);
    const QFont ageFont = sized(base, g.statusSize - 1, QFont::DemiBold);
    const QFont badgeFont = sized(base, g.statusSize - 1, QFont::Bold);
    const QFontMetrics nameMetrics(nameFont), statusMetrics(statusFont), ageMetrics(ageFont), badgeMetrics(badgeFont);

    const QString status = tile.state.occupied ? QStringLiteral("Besetzt") : QStringLiteral("Frei");
    const bool hasAge = !tile.state.ageText.isEmpty();
    const bool hasBadge = tile.state.initials.has_value();
    // A free table has no third row, even if an age or initials are set.
    const bool showRow = tile.state.occupied && (hasAge || hasBadge);
    // 4 pixels of padding and 2 for the border above and below.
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
    // The gap of 6 counts only when both parts are there. An age of 30 and a badge of 34 make 70,
    // which starts 40 in from the left of a tile 150 wide.
    const int rowWidth = ageWidth + (hasAge && hasBadge ? 6 : 0) + badgeWidth;
    int x = rect.left() + (rect.width() - rowWidth) / 2;
    if (hasAge) {
        painter.setFont(ageFont);
        painter.setPen(c.accent);
        painter.drawText(QRect(x, y, ageWidth, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, tile.state.ageText);
        x += ageWidth + (hasBadge ? 6 : 0);
    }
    if (hasBadge) {
        // One pixel less each way, because the border adds half a pixel on every side; the painted
        // badge then fills exactly badgeWidth by badgeHeight.
        const QRectF badge(x + 0.5, y + (rowHeight - badgeHeight) / 2.0 + 0.5, badgeWidth - 1, badgeHeight - 1);
        painter.setPen(QPen(c.badgeBorder, 1));
        painter.setBrush(c.badgeFill);
        painter.drawRoundedRect(badge, 10, 10);
        painter.setFont(badgeFont);
        painter.setPen(c.text);
        painter.drawText(badge, Qt::AlignCenter, initials);
    }
}

}  // namespace

// One table: its face in the colours of its state. A tap (or a click from the
// keyboard) reports the seat; holding an occupied tile reports a long press.
class SeatTileButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SeatTileButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Both callbacks look at m_tile when they are called, so a button reused for another table
        // answers for the one it shows now.
        m_press = new SeatPress([this](const QPointF& point) -> std::optional<QString> {
            if (!rect().contains(point.toPoint()))
                return std::nullopt;
            return m_tile.seatId;
        },
                                [this](const QString&) { return m_tile.state.occupied; }, this);
        connect(m_press, &SeatPress::tapped, this, &SeatTileButton::tapped);
        connect(m_press, &SeatPress::longPressed, this, &SeatTileButton::longPressed);
        // SeatPress takes every left press and release, so the base class does not turn them into
        // clicks. This signal thus comes from the keyboard or a click made in code, and a mouse
        // tap is not reported twice.
        connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT tapped(m_tile.seatId); });
    }

    const SeatTile& tile() const { return m_tile; }
    void setTile(const SeatTile& tile, const GridGeometry& geometry)
    {
        // The geometry is compared as well, since the text sizes come from it; if both are equal
        // there is no repaint.
        if (tile == m_tile && geometry == m_geometry)
            return;
        if (tile.seatId != m_tile.seatId)
            setObjectName(QStringLiteral("seat-") + tile.seatId);
        m_tile = tile;
        m_geometry = geometry;
        setAccessibleName(tile.name);
        update();
    }
    // Counts paint events since the button was made; the grid reads it in paintedTiles and
    // paintsOf.
    int paints() const { return m_paints; }

Q_SIGNALS:
    void tapped(const QString& seatId);
    void longPressed(const QString& seatId);

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++m_paints;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSeatTile(p, font(), m_tile, rect(), m_geometry);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (!m_press->press(e))
            QAbstractButton::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!m_press->move(e))
            QAbstractButton::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_press->release(e))
            QAbstractButton::mouseReleaseEvent(e);
    }

private:
    SeatTile m_tile;
    GridGeometry m_geometry;
    // Made in the constructor and owned by the button as its child.
    SeatPress* m_press = nullptr;
    int m_paints = 0;
};

SeatTileGrid::SeatTileGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SeatTileGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SeatTileGrid::setAreaWidth(int width)
{
    if (width == m_areaWidth)
        return;
    m_areaWidth = width;
    updateGeometry();
    // Placed at once: the columns can change while the widget keeps its size, and then no resize
    // event would follow.
    placeTiles();
}

void SeatTileGrid::setTiles(const std::vector<SeatTile>& tiles)
{
    const GridGeometry g = geometry();
    const bool resized = syncTiles(
        m_buttons, tiles,
        [this] {
            auto* button = new SeatTileButton(this);
            connect(button, &SeatTileButton::tapped, this, &SeatTileGrid::seatTapped);
            connect(button, &SeatTileButton::longPressed, this, &SeatTileGrid::seatLongPressed);
            button->show();
            return button;
        },
        [&g](SeatTileButton* button, const SeatTile& tile, std::size_t) { button->setTile(tile, g); });
    // A button's place depends on its index and the width, so new contents for the same places
    // need no placing.
    if (resized) {
        updateGeometry();
        placeTiles();
    }
}

std::vector<SeatTile> SeatTileGrid::tiles() const
{
    std::vector<SeatTile> out;
    out.reserve(m_buttons.size());
    for (const SeatTileButton* button : m_buttons)
        out.push_back(button->tile());
    return out;
}

// Adds up the buttons now in the grid; the count of one that was dropped is gone with it.
int SeatTileGrid::paintedTiles() const
{
    int paints = 0;
    for (const SeatTileButton* button : m_buttons)
        paints += button->paints();
    return paints;
}

// An unknown seat gives 0, the same as a tile not painted yet.
int SeatTileGrid::paintsOf(const QString& seatId) const
{
    for (const SeatTileButton* button : m_buttons)
        if (button->tile().seatId == seatId)
            return button->paints();
    return 0;
}

void SeatTileGrid::placeTiles()
{
    const GridGeometry g = geometry();
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setGeometry(tileRect(int(i), width()));
        // Hands the button its own tile again with the current geometry, so that text sizes follow
        // the columns; if nothing changed, setTile returns early.
        m_buttons[i]->setTile(m_buttons[i]->tile(), g);
    }
}

// Places run row by row: with four columns, index 6 is column 2 of row 1, both counted from 0. The
// result is rounded outward, so a tile from 10.4 to 150.7 covers 10 to 151.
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
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->tile().seatId == seatId)
            return tileRect(int(i), width());
    return {};
}

// A point in the padding or in a gap between tiles belongs to no seat.
std::optional<QString> SeatTileGrid::seatAt(const QPointF& point) const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (QRectF(tileRect(int(i), width())).contains(point))
            return m_buttons[i]->tile().seatId;
    return std::nullopt;
}

int SeatTileGrid::heightForWidth(int width) const
{
    const Layout l = layoutFor(width, geometryWidth(width));
    // Division rounded up: 9 tiles in four columns are (9 + 3) / 4 = 3 rows.
    const int rows = (int(m_buttons.size()) + l.g.columns - 1) / l.g.columns;
    // An empty grid keeps its padding; the formula below would subtract a spacing for it.
    if (rows == 0)
        return 2 * kPadding;
    return int(std::ceil(2 * kPadding + rows * l.tileHeight + (rows - 1) * l.g.spacing));
}

QSize SeatTileGrid::sizeHint() const
{
    // 800 stands in while the widget has no width.
    const int w = width() > 0 ? width() : 800;
    return {w, heightForWidth(w)};
}

void SeatTileGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The height follows from the width, so the parent has to ask for it again.
    updateGeometry();
    placeTiles();
}

}  // namespace vpos

#include "seat_tile_grid.moc"
