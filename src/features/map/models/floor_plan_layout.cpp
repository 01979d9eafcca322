/*
 * Turns seats, lines and occupancy into a scene of placed markers and segments, and relates that
 * scene to the screen. Building first picks the seats to draw, because their outermost coordinates
 * fix the origin that toDrawing needs for lines and markers alike. Outlines and hit tests share
 * markerToScreen, once forwards and once inverted, so a tap agrees with the drawing as long as
 * both get the same stretch.
 */
#include "features/map/models/floor_plan_layout.h"

#include <QSet>

#include <algorithm>

namespace vpos::tablemap {

std::optional<QColor> parseFloorPlanColor(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    // "#374151" becomes FF374151 and is opaque. "#80374151" becomes FF80374151, where the added FF
    // lies above bit 31 and is masked away below, leaving alpha 0x80.
    digits.prepend(QStringLiteral("FF"));
    // Only plain hexadecimal digits: no sign, blank or "0x" slips through.
    if (digits.size() > 16)
        return std::nullopt;
    for (const QChar c : digits)
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return std::nullopt;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), int((value >> 24) & 0xFF));
}

QColor floorPlanLineColor(const std::optional<QString>& color, bool dark)
{
    // The dereference relies on the default constant being a readable colour; changing it to
    // unreadable text would break this line.
    QColor c = *parseFloorPlanColor(kFloorPlanDefaultLineColor);
    if (color) {
        if (const std::optional<QColor> parsed = parseFloorPlanColor(*color))
            c = *parsed;
    }
    if (!dark)
        return c;
    // The fraction is cut off: 65 gives 65 + 66.5 = 131.5, so 131. A full channel of 255 stays as
    // it is, and so does an opaque alpha.
    auto towardsWhite = [](int channel) { return int(channel + (255 - channel) * 0.35); };
    return QColor(towardsWhite(c.red()), towardsWhite(c.green()), towardsWhite(c.blue()), towardsWhite(c.alpha()));
}

MarkerColors floorPlanMarkerColors(bool occupied, int minutes)
{
    // The minutes are ignored for a free seat. When occupied, the limits belong to the next step:
    // 29 is blue, 30 amber, 60 red.
    if (!occupied)
        return {QColor(0xBB, 0xF7, 0xD0), QColor(0x22, 0xC5, 0x5E), QColor(0x16, 0x65, 0x34)};
    if (minutes < 30)
        return {QColor(0xDD, 0xEA, 0xFD), QColor(0x93, 0xC5, 0xFD), QColor(0x1E, 0x3A, 0x8A)};
    if (minutes < 60)
        return {QColor(0xFE, 0xF3, 0xC7), QColor(0xFB, 0xBF, 0x24), QColor(0x78, 0x35, 0x0F)};
    return {QColor(0xFE, 0xCA, 0xCA), QColor(0xEF, 0x44, 0x44), QColor(0x99, 0x1B, 0x1B)};
}

double floorPlanLabelSize(double availableWidth)
{
    // 1200 pixels give 20; below 960 the size stays at 16, above 1680 at 28.
    return std::clamp(availableWidth / 60.0, 16.0, 28.0);
}

QPointF FloorPlanScene::toDrawing(double x, double y) const
{
    // The added 2 is the margin: the leftmost seat centre lands at x = 240.
    return QPointF((x - minX + 2) * kFloorPlanUnit, (y - minY + 2) * kFloorPlanUnit);
}

namespace {

double sizeFactor(const std::optional<QString>& size)
{
    // A missing size equals neither text and so counts as normal, like unknown text.
    if (size == QLatin1String("small"))
        return 0.7;
    if (size == QLatin1String("large"))
        return 1.4;
    return 1;
}

}  // namespace

FloorPlanScene buildFloorPlanScene(const FloorPlanInput& in)
{
    FloorPlanScene scene;

    QSet<QString> sectionsOfGroup;
    if (in.roomGroup) {
        for (const Section& section : in.sections)
            if (section.roomGroup == in.roomGroup)
                sectionsOfGroup.insert(section.id);
    }
    // Pointers into the caller's seat vector, which stays unchanged while the scene is built. The
    // filter below guarantees that x and y are set, so later loops dereference them unchecked.
    std::vector<const Seat*> drawn;
    for (const Seat& seat : in.seats) {
        if (!seat.x || !seat.y || !seat.active)
            continue;
        if (in.roomGroup && !sectionsOfGroup.contains(seat.section))
            continue;
        drawn.push_back(&seat);
    }
    if (drawn.empty())
        return scene;

    double minX = *drawn.front()->x, maxX = minX;
    double minY = *drawn.front()->y, maxY = minY;
    for (const Seat* seat : drawn) {
        minX = std::min(minX, *seat->x);
        maxX = std::max(maxX, *seat->x);
        minY = std::min(minY, *seat->y);
        maxY = std::max(maxY, *seat->y);
    }
    scene.minX = minX;
    scene.minY = minY;
    // The 4 is the margin of 2 on both sides. A single seat therefore still gets a drawing of 480
    // by 480, not an empty one.
    scene.drawingSize = QSizeF((maxX - minX + 4) * kFloorPlanUnit, (maxY - minY + 4) * kFloorPlanUnit);

    // Lines do not widen the bounds taken from the seats, so one may reach beyond the margin.
    for (const FloorPlanLine& line : in.lines) {
        if (in.roomGroup && line.roomGroup != *in.roomGroup)
            continue;
        scene.lines.push_back({scene.toDrawing(line.startX, line.startY), scene.toDrawing(line.endX, line.endY),
                               floorPlanLineColor(line.color, in.dark),
                               line.thickness.value_or(kFloorPlanDefaultLineWidth)});
    }

    scene.markers.reserve(drawn.size());
    for (const Seat* seat : drawn) {
        FloorPlanMarker m;
        m.seatId = seat->id;
        m.name = seat->name;
        m.centre = scene.toDrawing(*seat->x, *seat->y);
        // The base side is 84 for small, 120 for normal and 168 for large. Width and height
        // multiply it for rectangles alone, by default 2 by 1.
        const double base = kFloorPlanUnit * sizeFactor(seat->size);
        const bool rectangle = seat->shape == QLatin1String("rectangle");
        m.size = rectangle ? QSizeF(base * seat->width.value_or(2), base * seat->height.value_or(1)) : QSizeF(base, base);
        // A seat without a shape is a circle; a shape text other than "circle" gets a box.
        m.circle = !seat->shape || *seat->shape == QLatin1String("circle");
        m.rotationDegrees = seat->rotation.value_or(0);
        m.occupied = in.occupiedBySeatId.value(seat->id, false);
        m.minutes = in.minutesBySeatId.value(seat->id, 0);
        m.colors = floorPlanMarkerColors(m.occupied, m.minutes);
        scene.markers.push_back(std::move(m));
    }
    return scene;
}

QTransform floorPlanStretch(const QSizeF& drawingSize, const QSizeF& available)
{
    // Avoids dividing by a zero width or height.
    if (drawingSize.isEmpty())
        return QTransform();
    return QTransform::fromScale(available.width() / drawingSize.width(), available.height() / drawingSize.height());
}

QTransform markerToScreen(const FloorPlanMarker& marker, const QTransform& stretch)
{
    QTransform local;
    // Qt applies the latest operation first: a point is rotated about the marker's centre, then
    // moved into place, then stretched. Stretching before the rotation would give a different
    // outline when the two scales differ.
    local.translate(marker.centre.x(), marker.centre.y());
    if (marker.rotationDegrees != 0)
        local.rotateRadians(marker.rotationRadians());
    return local * stretch;
}

QPolygonF markerOnScreen(const FloorPlanMarker& marker, const QTransform& stretch)
{
    const QSizeF s = marker.size;
    return markerToScreen(marker, stretch).map(QPolygonF(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height())));
}

std::optional<QString> hitTestFloorPlan(const FloorPlanScene& scene, const QTransform& stretch, const QPointF& point)
{
    // Backwards, because later markers lie on top.
    for (auto it = scene.markers.rbegin(); it != scene.markers.rend(); ++it) {
        bool invertible = false;
        const QTransform toLocal = markerToScreen(*it, stretch).inverted(&invertible);
        // A stretch to zero width or height has no inverse, so such a marker cannot be hit.
        if (!invertible)
            continue;
        // In the marker's own frame the rotation is undone and a plain comparison with half the
        // size is enough; the edge itself counts as a hit.
        const QPointF local = toLocal.map(point);
        const QSizeF s = it->size;
        if (std::abs(local.x()) <= s.width() / 2 && std::abs(local.y()) <= s.height() / 2)
            return it->seatId;
    }
    return std::nullopt;
}

}  // namespace vpos::tablemap
