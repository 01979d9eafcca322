#include "shared/widgets/rounded_frame.h"

#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace vpos {

namespace {

// The width of a corner of the kept image: the curve and its antialiased
// edge lie within it, and one pixel more.
int cornerOf(const RoundedFrame& frame)
{
    return int(std::ceil(frame.radius + frame.strokeWidth / 2)) + 1;
}

}  // namespace

void drawRoundedFrame(QPainter& p, const QRectF& rect, const RoundedFrame& frame)
{
    const qreal inset = frame.strokeWidth / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (frame.strokeWidth > 0)
        p.setPen(QPen(QColor::fromRgba(frame.stroke), frame.strokeWidth));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(frame.fill));
    p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), frame.radius, frame.radius);
    p.restore();
}

void RoundedFrames::draw(QPainter& p, const QRect& rect, const RoundedFrame& frame)
{
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int corner = cornerOf(frame);
    const int side = 2 * corner + 1;
    // Stretched images are exact only in whole device pixels, unscaled and
    // unrotated.
    const bool wholeRatio = ratio >= 1 && ratio == std::floor(ratio);
    const QTransform& t = p.transform();
    const bool wholeShift =
        t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
    if (!wholeRatio || !wholeShift || rect.width() < side || rect.height() < side) {
        drawRoundedFrame(p, rect, frame);
        return;
    }
    const int dpr = int(ratio);
    const Key key{frame, dpr};
    auto it = m_frames.constFind(key);
    if (it == m_frames.constEnd()) {
        if (m_frames.size() >= kMaxKept)
            m_frames.clear();
        QImage image(side * dpr, side * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        drawRoundedFrame(ip, QRectF(0, 0, side, side), frame);
        ip.end();
        it = m_frames.insert(key, image);
    }
    const QImage& image = *it;
    // Nine parts: the corners as they are, the edges and the inside
    // stretched from the middle row and column.
    const int c = corner;
    const int x[4] = {rect.left(), rect.left() + c, rect.right() + 1 - c, rect.right() + 1};
    const int y[4] = {rect.top(), rect.top() + c, rect.bottom() + 1 - c, rect.bottom() + 1};
    const int sx[4] = {0, c * dpr, (c + 1) * dpr, side * dpr};
    const int sy[4] = {0, c * dpr, (c + 1) * dpr, side * dpr};
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRect target(QPoint(x[col], y[row]), QPoint(x[col + 1] - 1, y[row + 1] - 1));
            if (target.isEmpty())
                continue;
            if (row == 1 && col == 1) {
                // The inside is the fill alone: filled, not stretched.
                p.fillRect(target, QColor::fromRgba(frame.fill));
                continue;
            }
            const QRect source(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
            p.drawImage(target, image, source);
        }
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

}  // namespace vpos
