// Kept rounded frames: what RoundedFrames paints from its kept images (a
// small one stretched, or a whole one for a small frame or a fractional
// pixel ratio) is what the straight drawing paints, over any background and
// in a painter that was moved.
#include "shared/widgets/rounded_frame.h"

#include "test_main.h"

#include <QPainter>
#include <QtTest>

using namespace vpos;

namespace {

// An image of `size` (logical) at `dpr`, filled with `background`.
QImage canvas(QSize size, qreal dpr, QColor background)
{
    // The pixel buffer is the logical size times the ratio, rounded: 193 x 153 at 1.25 gives 241 x
    // 191 pixels.
    QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // From here a painter on the image takes logical coordinates, so the test draws with the same
    // numbers at each ratio.
    image.setDevicePixelRatio(dpr);
    image.fill(background);
    return image;
}

// The largest difference of a colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    // Stays 0 for equal images. The loops run over the size of `a`, so `b` must be at least as
    // large.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        // The cast fits the canvas format, 32 bits per pixel; the channels compared are thus
        // premultiplied by alpha.
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                              std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return worst;
}

}  // namespace

class RoundedFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keptFramesPaintAsTheStraightDrawing_data()
    {
        // Row values must have exactly the column's type: a radius written 12 instead of 12.0
        // would be an int, and Qt Test would stop on it.
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QColor>("stroke");
        QTest::addColumn<qreal>("strokeWidth");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QPoint>("shift");
        const QColor card(255, 255, 255);
        const QColor late(211, 47, 47);
        const QColor none(0, 0, 0, 0);
        QTest::newRow("monitor card, age border")
            << QRect(3, 5, 371, 338) << 12.0 << card << none << late << 2.0 << 1.0 << QPoint();
        QTest::newRow("product tile, tinted, odd stroke width") << QRect(1, 2, 180, 110) << 12.0 << card
                                                               << QColor(76, 175, 80, 61) << QColor(76, 175, 80, 217)
                                                               << 1.5 << 1.0 << QPoint();
        // An invalid QColor() gives opaque black from rgba(), so here it is the width 0.0 that
        // means no stroke.
        QTest::newRow("translucent fill, no stroke")
            << QRect(0, 0, 90, 28) << 6.0 << QColor(25, 118, 210, 40) << none << QColor() << 0.0 << 1.0 << QPoint();
        QTest::newRow("translucent stroke over the fill") << QRect(10, 10, 120, 80) << 8.0 << QColor(255, 243, 224)
                                                        << none << QColor(255, 160, 0, 180) << 1.0 << 1.0 << QPoint();
        QTest::newRow("double pixel ratio")
            << QRect(4, 4, 160, 120) << 12.0 << card << none << late << 2.0 << 2.0 << QPoint();
        QTest::newRow("painter moved, as in a scrolled view")
            << QRect(0, 0, 150, 100) << 12.0 << card << none << late << 2.0 << 1.0 << QPoint(7, -13);
        // Moved to whole device pixels: (8, 20) is (10, 25) at 1.25.
        QTest::newRow("fractional ratio: kept whole")
            << QRect(4, 4, 160, 120) << 12.0 << card << none << late << 2.0 << 1.25 << QPoint(-2, 0);
        // Two radii of 12 use up all 24 pixels, so no straight edge is left to stretch.
        QTest::newRow("smaller than two corners: kept whole")
            << QRect(2, 2, 24, 24) << 12.0 << card << none << late << 2.0 << 1.0 << QPoint();
        // The height of 18 is twice the radius, so the left and right ends are half circles.
        QTest::newRow("a pill badge: kept whole")
            << QRect(5, 5, 22, 18) << 9.0 << QColor(67, 160, 71) << none << QColor() << 0.0 << 1.0 << QPoint();
        QTest::newRow("exactly two corners and a pixel")
            << QRect(2, 2, 29, 29) << 12.0 << card << none << late << 2.0 << 1.0 << QPoint();
    }
    void keptFramesPaintAsTheStraightDrawing()
    {
        QFETCH(QRect, rect);
        QFETCH(qreal, radius);
        QFETCH(QColor, fill);
        QFETCH(QColor, tint);
        QFETCH(QColor, stroke);
        QFETCH(qreal, strokeWidth);
        QFETCH(qreal, dpr);
        QFETCH(QPoint, shift);
        const RoundedFrame frame{.radius = radius,
                                 .fill = fill.rgba(),
                                 .tint = tint.rgba(),
                                 .stroke = stroke.rgba(),
                                 .strokeWidth = strokeWidth};
        // Leaves a margin that shows stray paint: in the first row the image is 403 x 372, and the
        // frame, moved by (10, 20), ends at (383, 362).
        const QSize size(rect.right() + 30, rect.bottom() + 30);
        // Shared by both backgrounds, so a kept image that had taken in the first background would
        // show over the second; new for each row, so rows don't affect each other.
        RoundedFrames frames;
        // One background could hide a fault: a missing white pixel differs by only 10 over 245,
        // but by 225 over 30.
        for (const QColor background : {QColor(245, 245, 245), QColor(30, 30, 30)}) {
            QImage straight = canvas(size, dpr, background);
            QImage kept = canvas(size, dpr, background);
            {
                QPainter p(&straight);
                p.translate(shift + QPoint(10, 20));
                drawRoundedFrame(p, rect, frame);
            }
            // Twice: the second paint comes from the kept image.
            for (int round = 0; round < 2; ++round) {
                // Wipes the first round, else a translucent fill would be blended twice. Only the
                // second round is compared.
                kept.fill(background);
                // Ends with each round, before the image is filled again or read.
                QPainter p(&kept);
                p.translate(shift + QPoint(10, 20));
                frames.draw(p, rect, frame);
            }
            // Rounding of the blend may differ by a step; the shape may not.
            const int difference = largestDifference(straight, kept);
            // A failure leaves the test function at once, so the dark background is not tried
            // after the light one fails.
            QVERIFY2(difference <= 2,
                     qPrintable(QStringLiteral("differs by %1 over %2").arg(difference).arg(background.name())));
        }
    }
};

VPOS_TEST_MAIN(RoundedFrameTest)
#include "test_rounded_frame.moc"
