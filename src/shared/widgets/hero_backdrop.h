#pragma once
// The painted page behind the sign-in cards: either a diagonal gradient, or a
// photo that covers the page under a radial shade. Children (usually a
// scroll view with a FrostedCard) are laid out on top of it.
#include "shared/theme/theme.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QWidget>

namespace vpos {

class HeroBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit HeroBackdrop(QWidget* parent = nullptr);

    // The theme's gradient for this page, from the top left to the bottom right.
    void setBackdrop(Backdrop which);
    // With a hero, the image (once set) under the shade replaces the gradient;
    // until it is set the gradient shows.
    void setHeroEnabled(bool enabled);
    bool heroEnabled() const { return m_heroEnabled; }
    // A null image leaves the image's place empty; the shade stays.
    void setHeroImage(const QImage& image);
    bool hasHeroImage() const { return !m_image.isNull(); }
    // The shade: black at `inner` opacity in the centre to `outer` at the
    // radius, a fraction of the shorter side.
    void setShade(qreal inner, qreal outer, qreal radius);

    // The page as painted, blurred, at a fraction of its size (`scale`, for
    // width and height: a point of the page is at point * scale in `image`);
    // whoever draws a part of it enlarges it. Cached until the page changes.
    struct Blurred {
        QImage image;
        QSizeF scale{1, 1};
    };
    const Blurred& blurredSnapshot(qreal sigma);

Q_SIGNALS:
    void backdropChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void paintBackdrop(QPainter& painter, const QRect& area) const;
    void changed();

    Backdrop m_backdrop = Backdrop::Login;
    bool m_heroEnabled = false;
    QImage m_image;
    qreal m_shadeInner = 0.2;
    qreal m_shadeOuter = 0.68;
    qreal m_shadeRadius = 1.05;
    Blurred m_blurred;
    qreal m_blurredSigma = -1;
    QSize m_blurredFor;  // the page's size it was made for
};

}  // namespace vpos
