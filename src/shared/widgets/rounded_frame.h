#pragma once
// A card's rounded rectangle, filled and stroked with antialiasing, as
// p.drawRoundedRect(QRectF(rect).adjusted(w / 2, w / 2, -w / 2, -w / 2), r, r)
// draws it with a pen of width w: the stroke lies inside the rectangle.
//
// Antialiasing the outline of a large card costs a good part of a
// millisecond, and a view of many cards repaints a dozen of them at once.
// RoundedFrames draws each kind of frame once, small: its four corners and
// one pixel of each edge and of the inside, and stretches that to each
// card's size (the edges and the inside are the same all along). Rectangles
// too small for that, and screens with a fractional pixel ratio, are drawn
// as before.
#include <QHash>
#include <QImage>
#include <QRect>
#include <QRgb>

class QPainter;

namespace vpos {

struct RoundedFrame {
    qreal radius = 0;
    QRgb fill = 0;
    QRgb stroke = 0;
    qreal strokeWidth = 0;  // 0: no stroke
    bool operator==(const RoundedFrame&) const = default;
};

class RoundedFrames {
public:
    void draw(QPainter& p, const QRect& rect, const RoundedFrame& frame);

    // Frames kept at most; a theme change brings new colours, and the old
    // ones then go.
    static constexpr qsizetype kMaxKept = 64;

private:
    struct Key {
        RoundedFrame frame;
        int dpr = 1;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.frame.radius, k.frame.fill, k.frame.stroke, k.frame.strokeWidth, k.dpr);
        }
    };
    QHash<Key, QImage> m_frames;
};

// Draws `frame` straight, without a kept image.
void drawRoundedFrame(QPainter& p, const QRectF& rect, const RoundedFrame& frame);

}  // namespace vpos
