#pragma once
// The floor plan of a room group: every placed, active table as a marker of
// its shape, size and rotation, coloured by occupancy and age, above the room
// group's lines, stretched to fill the widget. One widget paints it all; a
// refresh hands in new content and repaints once, and only when something
// changed. A tap on a marker reports the seat; holding an occupied marker
// reports a long press instead.
#include "core/models/floor_plan_line.h"
#include "core/models/seat.h"
#include "core/models/section.h"
#include "features/map/models/floor_plan_layout.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace vpos {

class SeatPress;

class InteractiveFloorPlan : public QWidget {
    Q_OBJECT
public:
    explicit InteractiveFloorPlan(QWidget* parent = nullptr);

    // The map's seats, sections and lines, each seat's occupancy and minutes
    // (by full seat id) and the selected room group (none: every room).
    void setContent(std::vector<Seat> seats, std::vector<Section> sections, std::vector<FloorPlanLine> lines,
                    QHash<QString, bool> occupiedBySeatId, QHash<QString, int> minutesBySeatId,
                    std::optional<QString> roomGroup);

    const tablemap::FloorPlanScene& scene() const { return m_scene; }
    // From drawing units to this widget's pixels.
    QTransform stretch() const;
    // The seat under a point of the widget, the topmost marker first.
    std::optional<QString> seatAt(const QPointF& point) const;
    // How often the plan was painted (tests check that an unchanged refresh costs nothing).
    int paintCount() const { return m_paintCount; }

    // Paints the plan into any painter, over the given size.
    void paintPlan(QPainter& painter, const QSizeF& size) const;
    // Forgets the markers drawn for the next paints (benchmarks of a first paint).
    void clearPaintCache() const;
    int spriteCount() const { return int(m_sprites.size()); }

Q_SIGNALS:
    void seatTapped(const QString& seatId);
    void seatLongPressed(const QString& seatId);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    // A marker drawn once (shadow, fill, border) for every marker that looks the same.
    struct Sprite {
        QImage image;
        QPointF centre;  // where the marker's centre lies in the image, in device-independent pixels
    };
    void rebuildScene();
    void paintEmpty(QPainter& painter, const QSizeF& size) const;
    const Sprite& spriteFor(const tablemap::FloorPlanMarker& marker, const QTransform& stretch, qreal dpr) const;

    std::vector<Seat> m_seats;
    std::vector<Section> m_sections;
    std::vector<FloorPlanLine> m_lines;
    QHash<QString, bool> m_occupied;
    QHash<QString, int> m_minutes;
    std::optional<QString> m_roomGroup;
    bool m_dark = false;
    tablemap::FloorPlanScene m_scene;

    SeatPress* m_press = nullptr;
    int m_paintCount = 0;
    // Kept between paints while the stretch and the pixel ratio stay.
    mutable QTransform m_cachedStretch;
    mutable qreal m_cachedRatio = 0;
    mutable QHash<QString, Sprite> m_sprites;
};

}  // namespace vpos
