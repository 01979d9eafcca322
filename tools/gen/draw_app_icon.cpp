// Draws the application icon, assets/images/vaskorine-icon.png: a white
// receipt with a blue "V" on a rounded square in the till's blue.
//
// Build and run (from the repository root):
//   g++ -std=c++20 -fPIC tools/gen/draw_app_icon.cpp -o /tmp/draw_app_icon \
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/draw_app_icon assets/images/vaskorine-icon.png
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

constexpr int kCanvas = 1024;

QPainterPath roundedSquare()
{
    QPainterPath p;
    p.addRoundedRect(QRectF(0, 0, kCanvas, kCanvas), 228, 228);
    return p;
}

// A receipt: rounded top corners, a zig-zag tear line at the bottom.
QPainterPath receipt(const QRectF& r, int teeth)
{
    const qreal radius = 44;
    const qreal tooth = r.width() / teeth;
    const qreal depth = tooth * 0.55;
    QPainterPath p;
    p.moveTo(r.left(), r.top() + radius);
    p.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    p.lineTo(r.right() - radius, r.top());
    p.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    p.lineTo(r.right(), r.bottom());
    for (int i = teeth; i > 0; --i) {
        const qreal x = r.left() + i * tooth;
        p.lineTo(x - tooth / 2, r.bottom() - depth);
        p.lineTo(x - tooth, r.bottom());
    }
    p.closeSubpath();
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("vaskorine-icon.png");

    QImage img(kCanvas, kCanvas, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The tile: deep blue, lighter towards the top left.
    const QPainterPath tile = roundedSquare();
    QLinearGradient base(0, 0, kCanvas, kCanvas);
    base.setColorAt(0.0, QColor(0x42, 0xA5, 0xF5));
    base.setColorAt(0.55, QColor(0x19, 0x76, 0xD2));
    base.setColorAt(1.0, QColor(0x0D, 0x47, 0xA1));
    p.fillPath(tile, base);
    QRadialGradient glow(QPointF(kCanvas * 0.22, kCanvas * 0.12), kCanvas * 0.75);
    glow.setColorAt(0.0, QColor(255, 255, 255, 70));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillPath(tile, glow);

    // The receipt, with a soft shadow below it.
    const QRectF paper(kCanvas * 0.24, kCanvas * 0.17, kCanvas * 0.52, kCanvas * 0.66);
    const QPainterPath slip = receipt(paper, 7);
    for (int i = 12; i > 0; --i) {
        p.save();
        p.translate(0, 10 + i * 1.5);
        p.setPen(QPen(QColor(5, 30, 80, 7), i * 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(slip);
        p.restore();
    }
    p.fillPath(slip, QColor(0xFA, 0xFC, 0xFF));

    // The "V": one thick stroke with round ends, in the tile's blue.
    QLinearGradient ink(paper.topLeft(), paper.bottomRight());
    ink.setColorAt(0.0, QColor(0x1E, 0x88, 0xE5));
    ink.setColorAt(1.0, QColor(0x0D, 0x47, 0xA1));
    QPainterPath v;
    v.moveTo(paper.left() + paper.width() * 0.22, paper.top() + paper.height() * 0.17);
    v.lineTo(paper.center().x(), paper.top() + paper.height() * 0.56);
    v.lineTo(paper.right() - paper.width() * 0.22, paper.top() + paper.height() * 0.17);
    p.setPen(QPen(QBrush(ink), kCanvas * 0.075, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);

    // Two receipt lines below it.
    p.setPen(QPen(QColor(0x90, 0xCA, 0xF9), kCanvas * 0.028, Qt::SolidLine, Qt::RoundCap));
    const qreal y1 = paper.top() + paper.height() * 0.72;
    const qreal y2 = paper.top() + paper.height() * 0.82;
    p.drawLine(QPointF(paper.left() + paper.width() * 0.2, y1), QPointF(paper.right() - paper.width() * 0.2, y1));
    p.drawLine(QPointF(paper.left() + paper.width() * 0.2, y2), QPointF(paper.right() - paper.width() * 0.38, y2));
    p.end();

    const QImage icon = img.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!icon.save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
