#pragma once
// Small image helpers for the painted backgrounds: a Gaussian-like blur and
// "cover" scaling.
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>

namespace vpos {

// The image blurred with about the given standard deviation in pixels. The
// work is done on a reduced copy, so large radii stay cheap.
QImage blurredImage(const QImage& source, qreal sigma);

// How much smaller than its page a blur of `sigma` pixels may be worked out
// (the page's size divided by it) without losing anything that shows.
int blurReduction(qreal sigma);

// Blurs an ARGB32 premultiplied image in place, with about the given standard
// deviation in its own pixels.
void blurInPlace(QImage& image, qreal sigma);

// The image drawn into `size` (logical pixels) with rounded corners, at the given pixel ratio.
QPixmap roundedImage(const QImage& source, QSize size, qreal radius, qreal devicePixelRatio);

// The part of `source` that fills `target` when the image is scaled to cover
// it completely (kept proportions, centred, the overflow cut away).
QRectF coverSourceRect(QSize source, QSize target);

}  // namespace vpos
