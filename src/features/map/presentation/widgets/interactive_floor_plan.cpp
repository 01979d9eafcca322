/*
 * Paints a room group's tables and lines stretched over the whole widget and reports presses on
 * the tables as seat signals. setContent stores the input, and rebuildScene derives from it the
 * scene that both painting and hit testing read. Both use the same stretch, so a tap finds the
 * marker seen at that point. Markers are drawn from images kept by look; paintPlan empties that
 * store when the stretch or pixel ratio changes, before it asks spriteFor for an image. Mouse
 * events go to the SeatPress first and on to QWidget when it does not take them.
 */
#include "features/map/presentation/widgets/interactive_floor_plan.h"

#include "features/map/presentation/widgets/seat_press.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/image_effects.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vpos {

using namespace tablemap;

namespace {

// The outline lies about the origin and is not turned, so callers place it with a transform. A
// negative grow shrinks it on each side: a 100 x 60 marker with -2 becomes 96 x 56, its corner
// radius smaller by 2 as well.
QPainterPath markerPath(const FloorPlanMarker& m, qreal grow = 0)
{
    const QRectF box(-m.size.width() / 2 - grow, -m.size.height() / 2 - grow, m.size.width() + 2 * grow,
                     m.size.height() + 2 * grow);
    QPainterPath path;
    if (m.circle)
        path.addEllipse(box);
    else
        path.addRoundedRect(box, kFloorPlanCornerRadius + grow, kFloorPlanCornerRadius + grow);
    return path;
}

}  // namespace

InteractiveFloorPlan::InteractiveFloorPlan(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InteractiveFloorPlan"));
    // Qt no longer clears the background before a paint, which holds only as long as paintPlan
    // fills the whole area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_dark = theme::isDark();
    // The lines' colours depend on the theme.
    theme::onChange(this, [this] {
        // Set before the rebuild, since the flag is one of the inputs the scene is built from.
        m_dark = theme::isDark();
        rebuildScene();
    });
    // Both functions look up the current scene and occupancy on each call, so new content needs no
    // notice here. A seat without an entry counts as free.
    m_press = new SeatPress([this](const QPointF& point) { return seatAt(point); },
                            [this](const QString& seatId) { return m_occupied.value(seatId, false); }, this);
    connect(m_press, &SeatPress::tapped, this, &InteractiveFloorPlan::seatTapped);
    connect(m_press, &SeatPress::longPressed, this, &InteractiveFloorPlan::seatLongPressed);
}

void InteractiveFloorPlan::setContent(std::vector<Seat> seats, std::vector<Section> sections,
                                      std::vector<FloorPlanLine> lines, QHash<QString, bool> occupiedBySeatId,
                                      QHash<QString, int> minutesBySeatId, std::optional<QString> roomGroup)
{
    // All the inputs are replaced before the one rebuild, so no scene mixes old and new content.
    m_seats = std::move(seats);
    m_sections = std::move(sections);
    m_lines = std::move(lines);
    m_occupied = std::move(occupiedBySeatId);
    m_minutes = std::move(minutesBySeatId);
    m_roomGroup = std::move(roomGroup);
    rebuildScene();
}

void InteractiveFloorPlan::rebuildScene()
{
    FloorPlanScene next = buildFloorPlanScene({m_seats, m_sections, m_lines, m_occupied, m_minutes, m_roomGroup, m_dark});
    // An equal scene ends here without a repaint. The marker images need no clearing after a
    // change, because their keys carry the look they were drawn for.
    if (next == m_scene)
        return;
    m_scene = std::move(next);
    update();
}

QTransform InteractiveFloorPlan::stretch() const
{
    return floorPlanStretch(m_scene.drawingSize, QSizeF(size()));
}

std::optional<QString> InteractiveFloorPlan::seatAt(const QPointF& point) const
{
    return hitTestFloorPlan(m_scene, stretch(), point);
}

void InteractiveFloorPlan::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    QPainter painter(this);
    paintPlan(painter, QSizeF(size()));
}

void InteractiveFloorPlan::clearPaintCache() const
{
    m_sprites.clear();
}

// The key holds what changes a marker's image, but neither the stretch nor the ratio: paintPlan
// must have cleared the store when those changed. Name and label colour are left out because
// labels are painted separately. The reference points into the hash, and a later insert may move
// the entries, so use it before the next call.
const InteractiveFloorPlan::Sprite& InteractiveFloorPlan::spriteFor(const FloorPlanMarker& m, const QTransform& stretch,
                                                                     qreal dpr) const
{
    const QString key = QStringLiteral("%1|%2x%3|%4|%5|%6")
                            .arg(m.circle)
                            .arg(m.size.width())
                            .arg(m.size.height())
                            .arg(m.rotationDegrees)
                            .arg(m.colors.fill.rgba())
                            .arg(m.colors.border.rgba());
    if (auto it = m_sprites.constFind(key); it != m_sprites.constEnd())
        return *it;

    // The marker about its centre: turned, then stretched like the whole drawing.
    QTransform shape;
    if (m.rotationDegrees != 0)
        shape.rotateRadians(m.rotationRadians());
    // The turn applies first and the scale second, so under an uneven stretch a turned table
    // slants as the drawing does. Only the scale is taken; the position comes from the mapped
    // centre in paintPlan.
    shape *= QTransform::fromScale(stretch.m11(), stretch.m22());
    // The shadow: the border colour at 30 %, 2 units lower, blurred by 5 units.
    const qreal blur = 5 * std::max(stretch.m11(), stretch.m22());
    const QPointF drop = QTransform::fromScale(stretch.m11(), stretch.m22()).map(QPointF(0, 2));
    const QRectF outline = shape.map(markerPath(m)).boundingRect();
    // Leaves room for the shadow's soft edge: at a stretch of 1 the blur is 5 and the margin 12
    // pixels on each side.
    const qreal margin = 2 * blur + 2;
    const QRectF area = outline.united(outline.translated(drop)).adjusted(-margin, -margin, margin, margin);

    Sprite sprite;
    // The marker's centre is the origin here, so an area starting at (-62, -42) puts it at (62,
    // 42) in the image.
    sprite.centre = -area.topLeft();
    // Sized in device pixels; the extra pixel makes up for a size that was rounded down.
    QImage shadow((area.size() * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(dpr);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(sprite.centre + drop);
        p.setTransform(shape, true);
        p.setPen(Qt::NoPen);
        QColor shade = m.colors.border;
        shade.setAlphaF(0.3f);
        p.setBrush(shade);
        p.drawPath(markerPath(m));
    }
    // The blur counts device pixels, hence the ratio: 5 at a ratio of 2 passes 5, at a ratio of 1
    // it passes 2.5.
    sprite.image = blurredImage(shadow, blur * dpr / 2);
    sprite.image.setDevicePixelRatio(dpr);
    {
        QPainter p(&sprite.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(sprite.centre);
        p.setTransform(shape, true);
        p.setBrush(m.colors.fill);
        QPen border(m.colors.border, kFloorPlanMarkerBorder);
        border.setCosmetic(false);
        p.setPen(border);
        // A pen draws half its width to each side of the path, so the path is pulled in by that
        // half and the border ends at the marker's outline.
        p.drawPath(markerPath(m, -kFloorPlanMarkerBorder / 2));
    }
    return *m_sprites.insert(key, std::move(sprite));
}

void InteractiveFloorPlan::paintPlan(QPainter& painter, const QSizeF& size) const
{
    painter.fillRect(QRectF(QPointF(0, 0), size), theme::color(ColorRole::Card));
    if (m_scene.isEmpty()) {
        paintEmpty(painter, size);
        return;
    }
    const QTransform stretchTransform = floorPlanStretch(m_scene.drawingSize, size);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Images are kept for one stretch and ratio at a time, so painting in turn at two sizes draws
    // them anew each time.
    if (stretchTransform != m_cachedStretch || dpr != m_cachedRatio) {
        clearPaintCache();
        m_cachedStretch = stretchTransform;
        m_cachedRatio = dpr;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRectF(QPointF(0, 0), size));

    // Lines are drawn in drawing units, so their widths stretch along with their ends.
    painter.setTransform(stretchTransform, true);
    for (const FloorPlanSegment& line : m_scene.lines) {
        if (line.color.alpha() == 0)
            continue;
        painter.setPen(QPen(line.color, line.width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(line.start, line.end);
    }
    // Takes back only the stretch and keeps whatever transform the painter came with, which a
    // reset would lose.
    painter.setTransform(stretchTransform.inverted(), true);

    // Markers in seat order (later ones on top), each from the drawing of its look.
    for (const FloorPlanMarker& m : m_scene.markers) {
        const Sprite& sprite = spriteFor(m, stretchTransform, dpr);
        // With the centre mapped to (300, 200) and lying at (62, 42) in the image, the image goes
        // to (238, 158).
        painter.drawImage(stretchTransform.map(m.centre) - sprite.centre, sprite.image);
    }

    // Labels upright in screen pixels, whatever the marker's rotation and the stretch.
    QFont font = this->font();
    font.setPixelSize(int(floorPlanLabelSize(size.width())));
    font.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // A second pass, so that no marker covers the label of an earlier one.
    for (const FloorPlanMarker& m : m_scene.markers) {
        const QRectF onScreen = markerOnScreen(m, stretchTransform).boundingRect();
        // The label may stand out 4 pixels on each side, a marker 60 wide giving 68, and a very
        // thin marker still gets a box as wide as a text line is high.
        const qreal width = std::max<qreal>(onScreen.width() + 8, metrics.height());
        const QRectF box(onScreen.center().x() - width / 2, onScreen.center().y() - metrics.height() / 2, width,
                         metrics.height());
        painter.setPen(m.colors.label);
        painter.drawText(box, Qt::AlignCenter, metrics.elidedText(m.name, Qt::ElideRight, width));
    }
    painter.restore();
}

void InteractiveFloorPlan::paintEmpty(QPainter& painter, const QSizeF& size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QString title = QStringLiteral("Keine Tischpositionen definiert");
    const QString hint = QStringLiteral("Tische müssen im Backoffice mit x/y Koordinaten\nkonfiguriert werden");
    QFont titleFont = font();
    titleFont.setPixelSize(16);
    QFont hintFont = font();
    hintFont.setPixelSize(12);
    const QFontMetricsF titleMetrics(titleFont), hintMetrics(hintFont);
    const qreal hintHeight = 2 * hintMetrics.lineSpacing();
    // Icon, title and hint are centred as one block. With a title of 19 and hint lines of 15 it is
    // 64 + 16 + 19 + 8 + 30 = 137 high, so in a height of 537 it starts at 200.
    const qreal total = 64 + 16 + titleMetrics.height() + 8 + hintHeight;
    qreal y = (size.height() - total) / 2;

    painter.setFont(icons::font(64));
    painter.setPen(theme::color(ColorRole::TextFaint));
    painter.drawText(QRectF(0, y, size.width(), 64), Qt::AlignCenter, icons::glyph("map"));
    y += 64 + 16;
    painter.setFont(titleFont);
    painter.setPen(theme::color(ColorRole::TextMuted));
    painter.drawText(QRectF(0, y, size.width(), titleMetrics.height()), Qt::AlignCenter, title);
    y += titleMetrics.height() + 8;
    painter.setFont(hintFont);
    painter.setPen(theme::color(ColorRole::TextHint));
    painter.drawText(QRectF(0, y, size.width(), hintHeight), Qt::AlignHCenter | Qt::AlignTop, hint);
    painter.restore();
}

void InteractiveFloorPlan::mousePressEvent(QMouseEvent* event)
{
    // QWidget's handler ignores the press, which lets the parent widget have it.
    if (!m_press->press(event))
        QWidget::mousePressEvent(event);
}

void InteractiveFloorPlan::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press->move(event))
        QWidget::mouseMoveEvent(event);
}

void InteractiveFloorPlan::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_press->release(event))
        QWidget::mouseReleaseEvent(event);
}

}  // namespace vpos
