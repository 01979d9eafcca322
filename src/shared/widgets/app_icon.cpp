#include "shared/widgets/app_icon.h"

#include "core/utils/image_bytes.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <map>

namespace vpos {

namespace {
const QString kIconPath = QStringLiteral(":/assets/images/vaskorine-icon.png");
// The sides of the pictures scaled at build time (src/CMakeLists.txt).
constexpr std::array<int, 7> kSides{16, 24, 32, 48, 64, 128, 256};

QString scaledPath(int side) { return QStringLiteral(":/window-icon/vaskorine-icon-%1.png").arg(side); }
}  // namespace

AppIcon::AppIcon(int size, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appIcon"));
    setFixedSize(size, size);
}

QImage AppIcon::picture(int side)
{
    for (int s : kSides) {
        if (s >= side) {
            QImage scaled = readPng(scaledPath(s));
            if (!scaled.isNull())
                return scaled;
            break;
        }
    }
    return readPng(kIconPath);
}

QPixmap AppIcon::pixmap(int size, qreal dpr)
{
    if (size <= 0)
        return {};
    const int side = qRound(size * dpr);
    const QImage source = picture(side);
    if (source.isNull())
        return {};
    QPixmap scaled = QPixmap::fromImage(source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(dpr);
    return scaled;
}

namespace {

// The window icon's pictures, scaled at build time. Each file is read when a
// window system first asks for a size it serves (QIcon::addFile reads every
// file at once, before the first frame).
class WindowIconEngine final : public QIconEngine {
public:
    QIconEngine* clone() const override { return new WindowIconEngine(*this); }
    QString key() const override { return QStringLiteral("VaskorineWindowIcon"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : kSides)
            sizes << QSize(side, side);
        return sizes;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // The smallest picture that covers the size asked for (else the
        // largest), scaled down to it when it is larger.
        const int wanted = std::max(size.width(), size.height());
        int side = kSides.back();
        for (int s : kSides) {
            if (s >= wanted) {
                side = s;
                break;
            }
        }
        QPixmap& picture = m_loaded[side];
        if (picture.isNull())
            picture = QPixmap::fromImage(readPng(scaledPath(side)));
        if (picture.isNull() || side <= wanted)
            return picture;
        return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

private:
    std::map<int, QPixmap> m_loaded;
};

}  // namespace

QIcon AppIcon::windowIcon()
{
    return QIcon(new WindowIconEngine);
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
