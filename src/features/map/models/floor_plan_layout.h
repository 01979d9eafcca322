#pragma once
// The floor plan's geometry, apart from painting: which seats and lines of a
// room group are drawn, where they lie in drawing units, how the drawing is
// stretched to the space it gets, the colours of markers and lines, and which
// marker a tap lands on. One coordinate unit of the back end is 120 drawing
// units; the drawing keeps a margin of 2 coordinate units around the outermost
// seat centres and is stretched to the available area without keeping its
// proportions.
#include "core/models/floor_plan_line.h"
#include "core/models/seat.h"
#include "core/models/section.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

namespace vpos::tablemap {

inline constexpr double kFloorPlanUnit = 120;
// Degrees to radians as the plan has always turned its markers (3.14159 / 180).
inline constexpr double kFloorPlanRadiansPerDegree = 0.017453277777777776;
inline constexpr double kFloorPlanDefaultLineWidth = 3;
inline constexpr double kFloorPlanMarkerBorder = 3;
inline constexpr double kFloorPlanCornerRadius = 8;
inline const QString kFloorPlanDefaultLineColor = QStringLiteral("#374151");

// "#RRGGBB" opaque, "#AARRGGBB" with its alpha; every "#" is dropped and "FF"
// put in front, so "#RGB" ends up fully transparent. None when the rest is not
// hexadecimal (or too long to be a colour).
std::optional<QColor> parseFloorPlanColor(const QString& text);

// A line's colour: its own, or the default when it has none or it cannot be
// read; in the dark theme 35 % of the way to white (alpha included).
QColor floorPlanLineColor(const std::optional<QString>& color, bool dark);

struct MarkerColors {
    QColor fill;
    QColor border;
    QColor label;
    bool operator==(const MarkerColors&) const = default;
};
// Green when free; blue, amber or red by the minutes when occupied (same in both themes).
MarkerColors floorPlanMarkerColors(bool occupied, int minutes);

// The label's size in screen pixels: a 60th of the available width, 16 to 28.
double floorPlanLabelSize(double availableWidth);

struct FloorPlanMarker {
    QString seatId;
    QString name;
    QPointF centre;  // drawing units
    QSizeF size;     // drawing units, before rotation
    bool circle = true;
    double rotationDegrees = 0;
    bool occupied = false;
    int minutes = 0;
    MarkerColors colors;

    double rotationRadians() const { return rotationDegrees * kFloorPlanRadiansPerDegree; }
    // The marker's box around its centre, unrotated, in drawing units.
    QRectF box() const { return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()); }
    bool operator==(const FloorPlanMarker&) const = default;
};

struct FloorPlanSegment {
    QPointF start;  // drawing units
    QPointF end;
    QColor color;
    double width = kFloorPlanDefaultLineWidth;
    bool operator==(const FloorPlanSegment&) const = default;
};

struct FloorPlanScene {
    double minX = 0;       // smallest seat x and y, coordinate units
    double minY = 0;
    QSizeF drawingSize;    // drawing units
    std::vector<FloorPlanSegment> lines;     // drawn first
    std::vector<FloorPlanMarker> markers;    // in seat order, later on top

    bool isEmpty() const { return markers.empty(); }
    // A point in coordinate units placed in the drawing.
    QPointF toDrawing(double x, double y) const;
    bool operator==(const FloorPlanScene&) const = default;
};

struct FloorPlanInput {
    const std::vector<Seat>& seats;
    const std::vector<Section>& sections;
    const std::vector<FloorPlanLine>& lines;
    const QHash<QString, bool>& occupiedBySeatId;  // missing: free
    const QHash<QString, int>& minutesBySeatId;    // missing: 0
    std::optional<QString> roomGroup;
    bool dark = false;
};

// The seats and lines to draw, placed. Without a seat to draw the scene is
// empty and holds no lines either.
FloorPlanScene buildFloorPlanScene(const FloorPlanInput& input);

// Width and height stretched independently so the drawing fills the area.
QTransform floorPlanStretch(const QSizeF& drawingSize, const QSizeF& available);

// From a marker's own frame (origin at its centre, unrotated) to the screen.
QTransform markerToScreen(const FloorPlanMarker& marker, const QTransform& stretch);
// The marker's box on the screen (a rotated, stretched rectangle).
QPolygonF markerOnScreen(const FloorPlanMarker& marker, const QTransform& stretch);

// The seat whose marker box holds the screen point, the topmost first; none
// when the tap is beside every marker.
std::optional<QString> hitTestFloorPlan(const FloorPlanScene& scene, const QTransform& stretch, const QPointF& point);

}  // namespace vpos::tablemap
