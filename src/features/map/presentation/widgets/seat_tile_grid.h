#pragma once
// The tables of one section as tiles: name, "Besetzt" or "Frei", and for an
// occupied table its age and the initials of who serves it, in the colours of
// its state. The tiles are kept across refreshes (syncTiles); a refresh hands
// each its new state and only those that changed repaint. Columns, spacing
// and type sizes follow the width of the area; tiles are 4:3. Put it in a
// scroll area: its height follows its width. Each tile is a button named
// "seat-<seat id>".
#include "features/map/models/table_map_rules.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace vpos {

class SeatTileButton;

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

    // Repaints the tiles whose state differs from before.
    void setTiles(const std::vector<SeatTile>& tiles);
    std::vector<SeatTile> tiles() const;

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

    // How many times tiles were painted so far (tests: a refresh paints only what changed).
    int paintedTiles() const;
    int paintsOf(const QString& seatId) const;

Q_SIGNALS:
    void seatTapped(const QString& seatId);
    void seatLongPressed(const QString& seatId);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QRect tileRect(int index, int width) const;
    int geometryWidth(int width) const { return m_areaWidth > 0 ? m_areaWidth : width; }
    void placeTiles();

    std::vector<SeatTileButton*> m_buttons;
    int m_areaWidth = 0;
};

}  // namespace vpos
