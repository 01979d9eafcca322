/*
 * Paints two fixed pictures with QPainter into in-memory images and hands them out as PNG bytes.
 * The public functions each keep the result of their drawing function in a static, so the drawing
 * runs on the first call and later calls return the same bytes. Shapes are laid out in pixel
 * coordinates with y growing downwards, and whatever is painted later covers what was there
 * before, so the order of the drawing calls matters. The logo also depends on the kind of
 * application object alive at that first call.
 */
#include "demo_images.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

namespace vpos::demo {

namespace {

// Encodes through a buffer that writes straight into the local byte array. The buffer has to be
// open for writing before the image is saved to it.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// False both when there is no application object and when it is a plain QCoreApplication, since
// the cast yields null in either case. Drawing text in Qt needs a QGuiApplication.
bool canWrite() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// A stag's head with antlers, centred on (0, 0) and about 200 units tall.
QPainterPath stag()
{
    QPainterPath head;
    head.moveTo(0, 95);
    head.cubicTo(-22, 95, -30, 60, -34, 30);
    head.cubicTo(-48, 24, -62, 12, -66, 0);  // left ear
    head.cubicTo(-50, -2, -38, 4, -32, 10);
    head.cubicTo(-30, -6, -18, -14, 0, -14);
    head.cubicTo(18, -14, 30, -6, 32, 10);
    head.cubicTo(38, 4, 50, -2, 66, 0);      // right ear
    head.cubicTo(62, 12, 48, 24, 34, 30);
    head.cubicTo(30, 60, 22, 95, 0, 95);

    QPainterPath antlers;
    // One antler is described once and mirrored: the side, -1 or 1, multiplies each x, so the beam
    // starting at 12 also starts at -12.
    for (int side : {-1, 1}) {
        const qreal m = side;
        QPainterPath beam;
        beam.moveTo(12 * m, -10);
        beam.cubicTo(30 * m, -40, 40 * m, -70, 30 * m, -105);
        beam.moveTo(24 * m, -45);
        beam.lineTo(52 * m, -60);
        beam.moveTo(30 * m, -70);
        beam.lineTo(62 * m, -92);
        beam.moveTo(31 * m, -88);
        beam.lineTo(14 * m, -108);
        QPainterPathStroker stroker;
        stroker.setWidth(9);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The beam is only a line. The stroker turns it into an outline 9 units wide, so that the
        // caller can fill head and antlers with one brush and no pen.
        antlers = antlers.united(stroker.createStroke(beam));
    }
    return head.united(antlers);
}

}  // namespace

static QByteArray drawLogo()
{
    // The alpha channel keeps the area around the badge transparent. A new QImage holds undefined
    // pixels, hence the fill before painting.
    QImage image(480, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor green(0x1B, 0x5E, 0x20);
    const QColor gold(0xC9, 0xA2, 0x27);
    p.setPen(QPen(gold, 6));
    p.setBrush(green);
    p.drawEllipse(QPointF(80, 80), 72, 72);
    p.save();
    p.translate(80, 88);
    // The stag reaches from y -108 to 95. Scaled by 0.52 around y 88 it covers about 32 to 137,
    // inside the badge, which spans 8 to 152.
    p.scale(0.52, 0.52);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawPath(stag());
    p.restore();

    if (canWrite()) {
        QFont title(QStringLiteral("DejaVu Serif"));
        title.setPixelSize(40);
        title.setBold(true);
        p.setFont(title);
        p.setPen(green);
        p.drawText(QRectF(172, 22, 300, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Goldener"));
        p.drawText(QRectF(172, 74, 300, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Hirsch"));
    } else {
        // Without fonts two rounded bars stand in for the two words, at the same left edge.
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawRoundedRect(QRectF(172, 52, 280, 14), 7, 7);
        p.setBrush(gold);
        p.drawRoundedRect(QRectF(172, 84, 200, 10), 5, 5);
    }
    return png(image);
}

static QByteArray drawHero()
{
    const int w = 1280;
    const int h = 720;
    // No alpha and no initial fill are needed here, because the sky gradient covers the full
    // rectangle first.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(0x1A, 0x23, 0x7E));
    sky.setColorAt(0.45, QColor(0xC2, 0x18, 0x5B));
    sky.setColorAt(0.75, QColor(0xFF, 0x8F, 0x00));
    sky.setColorAt(1.0, QColor(0xFF, 0xCC, 0x80));
    p.fillRect(image.rect(), sky);

    // Hills far and near.
    auto hill = [&](qreal base, qreal amplitude, qreal phase, const QColor& colour) {
        // The outline runs from the bottom left corner along the wave to the bottom right and
        // closes there. 1280 is a multiple of the step 16, so the last wave point falls exactly on
        // the right edge. The sines are subtracted because y grows downwards.
        QPainterPath path;
        path.moveTo(0, h);
        for (int x = 0; x <= w; x += 16)
            path.lineTo(x, base - amplitude * std::sin(x / 180.0 + phase) - amplitude / 2 * std::sin(x / 67.0 + phase));
        path.lineTo(w, h);
        path.closeSubpath();
        p.fillPath(path, colour);
    };
    hill(470, 40, 0.7, QColor(0x4A, 0x14, 0x8C));
    hill(540, 30, 2.1, QColor(0x31, 0x1B, 0x92));

    // The inn with lit windows.
    const QColor wall(0x26, 0x15, 0x3A);
    p.fillRect(QRectF(760, 330, 420, 300), wall);
    QPainterPath roof;
    roof.moveTo(730, 340);
    roof.lineTo(970, 220);
    roof.lineTo(1210, 340);
    roof.closeSubpath();
    p.fillPath(roof, QColor(0x1C, 0x0F, 0x2B));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            p.fillRect(QRectF(800 + col * 95, 380 + row * 110, 50, 64), QColor(0xFF, 0xD5, 0x4F));

    // Ground, tables and string lights of the garden.
    p.fillRect(QRectF(0, 620, w, h - 620), QColor(0x1B, 0x10, 0x28));
    p.setBrush(QColor(0x12, 0x0A, 0x1C));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const qreal x = 90 + i * 160;
        p.drawRect(QRectF(x, 590, 110, 10));
        p.drawRect(QRectF(x + 50, 600, 10, 40));
    }
    QPainterPath wire;
    wire.moveTo(0, 250);
    wire.quadTo(380, 420, 760, 340);
    p.strokePath(wire, QPen(QColor(0x12, 0x0A, 0x1C), 3));
    // The fixed seed makes the slight differences in bulb width come out the same on every run.
    QRandomGenerator random(7);
    for (qreal t = 0.04; t < 1.0; t += 0.06) {
        const QPointF bulb = wire.pointAtPercent(t) + QPointF(0, 10);
        // The halo fades from nearly opaque to fully transparent at its rim, so it blends into the
        // sky. It is drawn before the bulb, which would otherwise be veiled.
        QRadialGradient glow(bulb, 26);
        glow.setColorAt(0, QColor(0xFF, 0xF1, 0x76, 230));
        glow.setColorAt(1, QColor(0xFF, 0xF1, 0x76, 0));
        p.setBrush(glow);
        p.drawEllipse(bulb, 26, 26);
        p.setBrush(QColor(0xFF, 0xF9, 0xC4));
        p.drawEllipse(bulb, 5 + random.bounded(2), 5);
    }
    return png(image);
}

QByteArray demoLogoPng()
{
    // The choice between lettering and bars is frozen with the first call: a logo first asked for
    // before the GUI application exists keeps its bars for the rest of the process.
    static const QByteArray logo = drawLogo();
    return logo;
}

QByteArray demoHeroPng()
{
    static const QByteArray hero = drawHero();
    return hero;
}

}  // namespace vpos::demo
