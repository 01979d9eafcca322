#pragma once
// A rounded card with a soft shadow. Over a HeroBackdrop it can be
// translucent and show the page behind it blurred (frosted glass).
//
// The shadow is painted inside the widget: the card itself sits
// shadowMargin() inside the widget's edges, and the layout margins already
// include that space.
#include "shared/theme/theme.h"
#include "shared/widgets/panel_shadow.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace vpos {

class HeroBackdrop;

class FrostedCard : public QWidget {
    Q_OBJECT
public:
    explicit FrostedCard(QWidget* parent = nullptr);

    static constexpr int shadowMargin() { return 24; }

    void setColorRole(ColorRole role);        // may be translucent
    void setBorderRole(ColorRole role);
    void setRadius(int radius);
    // Blur of the backdrop behind the card (0: none).
    void setBlur(HeroBackdrop* backdrop, qreal sigma);
    bool isBlurred() const { return m_backdrop && m_sigma > 0; }
    // The card's width without the shadow margins.
    void setMaximumCardWidth(int width);
    // Inner padding of the card's content.
    void setPadding(int padding);

    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColorRole m_color = ColorRole::SignInCard;
    ColorRole m_border = ColorRole::SignInCardBorder;
    int m_radius = 24;
    QPointer<HeroBackdrop> m_backdrop;
    qreal m_sigma = 0;
    // The card's shape, darkened and blurred, a little below it.
    PanelShadow m_shadow;
};

}  // namespace vpos
