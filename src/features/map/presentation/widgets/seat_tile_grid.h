#pragma once
// The tables of one section as tiles: name, "Besetzt" or "Frei", and for an
// occupied table its age and the initials of who serves it, in the colours of
// its state. One widget paints every tile; a refresh hands in the new tiles
// and only those that changed are repainted. Columns, spacing and type sizes
// follow the widget's width; tiles are 4:3. Put it in a scroll area: its
// height follows its width.
#include "features/map/models/table_map_rules.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace vpos {

class SeatPress;

struct SeatTile {
    QString seatId;
    QString name;
    tablemap::SeatTileState state;
    bool operator==(const SeatTile&) const = default;
};

class SeatTileGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 16;

    explicit SeatTileGrid(QWidget* parent = nullptr);

    // Repaints the tiles that differ from before; all of them when the number changed.
    void setTiles(std::vector<SeatTile> tiles);
    const std::vector<SeatTile>& tiles() const { return m_tiles; }

    // Where a seat's tile lies; empty when the seat has none.
    QRect tileRect(const QString& seatId) const;
    std::optional<QString> seatAt(const QPointF& point) const;
    // Columns, spacing and type sizes follow the width of the area the grid
    // stands in (its own width until one is set), so that a scroll bar coming
    // and going never changes them.
    void setAreaWidth(int width);
    tablemap::GridGeometry geometry() const { return tablemap::gridGeometry(m_areaWidth > 0 ? m_areaWidth : width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // How many tiles the paint events drew so far (tests: a refresh paints only what changed).
    int paintedTiles() const { return m_paintedTiles; }

Q_SIGNALS:
    void seatTapped(const QString& seatId);
    void seatLongPressed(const QString& seatId);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QRect tileRect(int index, int width) const;
    int geometryWidth(int width) const { return m_areaWidth > 0 ? m_areaWidth : width; }
    void paintTile(QPainter& painter, const SeatTile& tile, const QRect& rect, const tablemap::GridGeometry& g) const;

    std::vector<SeatTile> m_tiles;
    SeatPress* m_press = nullptr;
    int m_areaWidth = 0;
    int m_paintedTiles = 0;
};

}  // namespace vpos
