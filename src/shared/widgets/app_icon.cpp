#include "shared/widgets/app_icon.h"

#include <QPainter>

namespace vpos {

AppIcon::AppIcon(int size, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appIcon"));
    setFixedSize(size, size);
}

QImage AppIcon::image()
{
    static const QImage icon(QStringLiteral(":/assets/images/vaskorine-icon.png"));
    return icon;
}

void AppIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QRectF(rect()), image());
}

}  // namespace vpos
