/*
 * Paints rounded frames, either straight as a path or from kept images. draw() picks the way: a
 * scaling or rotating painter gets the path, a small or fractionally placed rectangle a whole
 * image of its size, the rest eight stretched or copied parts around a plain fill. Both kinds of
 * image come from image(), which renders them through drawRoundedFrame() and holds them under one
 * shared byte limit.
 */
#include "shared/widgets/rounded_frame.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vpos {

namespace {

// The width of a corner of a stretched image: the curve and its
// antialiased edge lie within it, and one pixel more.
int cornerOf(const RoundedFrame& frame)
{
    // Radius 12 with a stroke of 1 gives ceil(12.5) + 1 = 14, so draw() keeps an image 2 * 14 + 1
    // = 29 wide.
    return int(std::ceil(frame.radius + frame.strokeWidth / 2)) + 1;
}

}  // namespace

void drawRoundedFrame(QPainter& p, const QRectF& rect, const RoundedFrame& frame)
{
    const qreal inset = frame.strokeWidth / 2;
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), frame.radius, frame.radius);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, QColor::fromRgba(frame.fill));
    if (qAlpha(frame.tint))
        p.fillPath(path, QColor::fromRgba(frame.tint));
    if (frame.strokeWidth > 0) {
        p.setPen(QPen(QColor::fromRgba(frame.stroke), frame.strokeWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.restore();
}

// The returned reference points into the hash, so use it before the next call, which may insert or
// clear.
const QImage& RoundedFrames::image(const Key& key, const QSize& logicalSize)
{
    auto it = m_frames.constFind(key);
    if (it != m_frames.constEnd())
        return *it;
    QImage image((QSizeF(logicalSize) * key.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.dpr);
    image.fill(Qt::transparent);
    QPainter ip(&image);
    drawRoundedFrame(ip, QRectF(QPointF(0, 0), QSizeF(logicalSize)), key.frame);
    ip.end();
    // Dropping everything happens before the insert, so the new image survives even when it alone
    // exceeds the limit.
    if (m_bytes + image.sizeInBytes() > kMaxKeptBytes) {
        m_frames.clear();
        m_bytes = 0;
    }
    m_bytes += image.sizeInBytes();
    return *m_frames.insert(key, image);
}

void RoundedFrames::draw(QPainter& p, const QRect& rect, const RoundedFrame& frame)
{
    const QTransform& t = p.transform();
    if (t.type() > QTransform::TxTranslate || rect.isEmpty()) {
        drawRoundedFrame(p, rect, frame);
        return;
    }
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int corner = cornerOf(frame);
    const int side = 2 * corner + 1;
    // Stretched images are exact only in whole device pixels.
    const bool wholeRatio = ratio >= 1 && ratio == std::floor(ratio);
    const bool wholeShift = t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
    if (!wholeRatio || !wholeShift || rect.width() < side || rect.height() < side) {
        p.drawImage(rect.topLeft(), image({frame, rect.size(), ratio}, rect.size()));
        return;
    }
    const int dpr = int(ratio);
    // The empty size in the key lets rectangles of different sizes share this one image.
    const QImage& kept = image({frame, QSize(), qreal(dpr)}, QSize(side, side));
    // Nine parts: the corners as they are, the edges stretched from the
    // middle row and column, the inside filled.
    const int c = corner;
    // QRect::right() is the last pixel inside, hence the + 1 here and the - 1 when the parts are
    // built.
    const int x[4] = {rect.left(), rect.left() + c, rect.right() + 1 - c, rect.right() + 1};
    const int y[4] = {rect.top(), rect.top() + c, rect.bottom() + 1 - c, rect.bottom() + 1};
    // Source cuts are in device pixels: corner 14 at ratio 2 gives 0, 28, 30, 58.
    const int s[4] = {0, c * dpr, (c + 1) * dpr, side * dpr};
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    // Smoothing would blend the one-pixel middle with its neighbours when stretched; the caller's
    // hint is put back at the end.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRect target(QPoint(x[col], y[row]), QPoint(x[col + 1] - 1, y[row + 1] - 1));
            if (target.isEmpty())
                continue;
            if (row == 1 && col == 1) {
                p.fillRect(target, QColor::fromRgba(frame.fill));
                if (qAlpha(frame.tint))
                    p.fillRect(target, QColor::fromRgba(frame.tint));
                continue;
            }
            p.drawImage(target, kept, QRect(QPoint(s[col], s[row]), QPoint(s[col + 1] - 1, s[row + 1] - 1)));
        }
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

}  // namespace vpos
