/*
 * Blurs images with repeated box filters, and crops and rounds them for painting. boxesForGauss()
 * chooses three box widths, and blurInPlace() runs each of them over the rows and then the columns
 * with boxPass(). blurredImage() wraps this for a full-size picture: it shrinks the picture by
 * blurReduction(), divides sigma by the same factor and enlarges the result again. The functions
 * keep no state between calls.
 */
#include "shared/widgets/image_effects.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vpos {

namespace {

// Widths of three box filters whose repeated use approximates a Gaussian.
std::array<int, 3> boxesForGauss(qreal sigma)
{
    const int n = 3;
    // The width that three equal boxes would need is seldom an odd whole number, so the odd widths
    // on either side are mixed. Sigma 3 gives 6.08, hence 5 and 7; m is 1.5, rounded to 2, and the
    // boxes are 5, 5 and 7.
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = int(std::floor(ideal));
    // A box needs an odd width to have a middle pixel; blurInPlace() turns it into a radius with
    // (size - 1) / 2.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int useLower = int(std::round(m));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[size_t(i)] = i < useLower ? lower : upper;
    return sizes;
}

// One pass of a box blur along rows (horizontal) or columns, edges clamped.
void boxPass(QImage& img, int radius, bool horizontal)
{
    if (radius < 1)
        return;
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    // The line is copied first because results overwrite the image while the window still needs
    // the original values.
    std::vector<QRgb> line(static_cast<size_t>(len));
    const int window = 2 * radius + 1;
    // Pixels through the raw bits: scanLine() per pixel would check for sharing every time.
    uchar* const bits = img.bits();
    const qsizetype bytesPerLine = img.bytesPerLine();
    for (int l = 0; l < lines; ++l) {
        auto px = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(bits + l * bytesPerLine)[i]
                              : reinterpret_cast<QRgb*>(bits + i * bytesPerLine)[l];
        };
        for (int i = 0; i < len; ++i)
            line[size_t(i)] = px(i);
        auto at = [&](int i) { return line[size_t(std::clamp(i, 0, len - 1))]; };
        int sa = 0, sr = 0, sg = 0, sb = 0;
        // Fills the window for pixel 0. Positions before the start repeat the edge pixel, so the
        // divisor stays the same along the whole line.
        for (int i = -radius; i <= radius; ++i) {
            const QRgb c = at(i);
            sa += qAlpha(c);
            sr += qRed(c);
            sg += qGreen(c);
            sb += qBlue(c);
        }
        for (int i = 0; i < len; ++i) {
            // The channels are averaged separately, which is right for premultiplied pixels; with
            // plain ARGB the colour of transparent pixels would bleed into their neighbours.
            px(i) = qRgba(sr / window, sg / window, sb / window, sa / window);
            // The window slides by one pixel: with radius 2, going from pixel 10 to 11 drops pixel
            // 8 and adds pixel 13. The work per pixel therefore does not grow with the radius.
            const QRgb out = at(i - radius);
            const QRgb in = at(i + radius + 1);
            sa += qAlpha(in) - qAlpha(out);
            sr += qRed(in) - qRed(out);
            sg += qGreen(in) - qGreen(out);
            sb += qBlue(in) - qBlue(out);
        }
    }
}

}  // namespace

// A sigma of about 3 px at the reduced size is plenty.
int blurReduction(qreal sigma) { return std::max(1, int(sigma / 3.0)); }

void blurInPlace(QImage& image, qreal sigma)
{
    if (image.isNull() || sigma <= 0.5)
        return;
    for (int size : boxesForGauss(sigma)) {
        const int radius = (size - 1) / 2;
        boxPass(image, radius, true);
        boxPass(image, radius, false);
    }
}

QImage blurredImage(const QImage& source, qreal sigma)
{
    if (source.isNull() || sigma <= 0.5)
        return source;
    const int factor = blurReduction(sigma);
    const QSize small(std::max(1, source.width() / factor), std::max(1, source.height() / factor));
    QImage work = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    blurInPlace(work, sigma / factor);
    return work.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap roundedImage(const QImage& source, QSize size, qreal radius, qreal devicePixelRatio)
{
    // The pixmap has physical pixels, while the painter works in logical ones once the ratio is
    // set: 40 logical pixels at a ratio of 1.5 take 60.
    QPixmap rounded(size * devicePixelRatio);
    rounded.setDevicePixelRatio(devicePixelRatio);
    rounded.fill(Qt::transparent);
    QPainter p(&rounded);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    p.setClipPath(clip);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), source);
    return rounded;
}

QRectF coverSourceRect(QSize source, QSize target)
{
    if (source.isEmpty() || target.isEmpty())
        return {};
    // The larger ratio makes both sides cover. A source of 1600 x 900 for a target of 800 x 800
    // gives 0.889, so a square of 900 is taken, starting at x = 350.
    const qreal scale = std::max(qreal(target.width()) / source.width(), qreal(target.height()) / source.height());
    const qreal w = target.width() / scale;
    const qreal h = target.height() / scale;
    return {(source.width() - w) / 2.0, (source.height() - h) / 2.0, w, h};
}

}  // namespace vpos
