#include "shared/widgets/app_icon.h"

#include <QImage>
#include <QPainter>

namespace vpos {

namespace {
const QString kIconPath = QStringLiteral(":/assets/images/vaskorine-icon.png");
}  // namespace

AppIcon::AppIcon(int size, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appIcon"));
    setFixedSize(size, size);
}

QPixmap AppIcon::pixmap(int size, qreal dpr)
{
    const QImage source(kIconPath);
    if (source.isNull() || size <= 0)
        return {};
    const int side = qRound(size * dpr);
    QPixmap scaled = QPixmap::fromImage(source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(dpr);
    return scaled;
}

QIcon AppIcon::windowIcon()
{
    // Scaled at build time; each file is read only when a window system asks
    // for its size.
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/window-icon/vaskorine-icon-%1.png").arg(side), QSize(side, side));
    return icon;
}

void AppIcon::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    if (m_pixmap.isNull() || m_pixmap.devicePixelRatio() != dpr || m_pixmap.width() != qRound(width() * dpr))
        m_pixmap = pixmap(width(), dpr);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRectF(rect()), m_pixmap, QRectF(m_pixmap.rect()));
}

}  // namespace vpos
