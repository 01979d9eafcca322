#pragma once
// A tile's or card's rounded rectangle, filled (and tinted) and stroked with
// antialiasing, as a path of the rectangle inset by half the stroke: the
// stroke lies inside the rectangle.
//
// Antialiasing the outline of a card costs a good part of a millisecond, and
// a view repaints dozens of tiles or cards at once. RoundedFrames draws each
// kind of frame once and keeps the image:
// - a frame large enough is kept small, its four corners and one pixel of
//   each edge and of the inside, and stretched to each rectangle's size (the
//   edges and the inside are the same all along);
// - a smaller one, or one for a fractional pixel ratio, is kept whole, per
//   size.
// A painter that scales or rotates gets the straight drawing.
#include <QHash>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

class QPainter;

namespace vpos {

struct RoundedFrame {
    qreal radius = 0;
    QRgb fill = 0;
    QRgb tint = 0;  // laid over the fill, in the same shape
    QRgb stroke = 0;
    qreal strokeWidth = 0;  // 0: no stroke
    bool operator==(const RoundedFrame&) const = default;
};

class RoundedFrames {
public:
    void draw(QPainter& p, const QRect& rect, const RoundedFrame& frame);

    // The kept images' bytes at most; a theme change brings new colours, a
    // new window size new sizes, and the old ones then go.
    static constexpr qsizetype kMaxKeptBytes = 4 * 1024 * 1024;

private:
    struct Key {
        RoundedFrame frame;
        QSize size;  // empty: stretched
        qreal dpr = 1;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.frame.radius, k.frame.fill, k.frame.tint, k.frame.stroke, k.frame.strokeWidth,
                              k.size.width(), k.size.height(), k.dpr);
        }
    };
    const QImage& image(const Key& key, const QSize& logicalSize);

    QHash<Key, QImage> m_frames;
    qsizetype m_bytes = 0;
};

// Draws `frame` straight, without a kept image.
void drawRoundedFrame(QPainter& p, const QRectF& rect, const RoundedFrame& frame);

}  // namespace vpos
