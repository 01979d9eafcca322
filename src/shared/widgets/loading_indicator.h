/*
 * Declares a spinner of fixed diameter that takes its colour from a theme role or a fixed value
 * and runs its timer between show and hide.
 */
#pragma once
#include "shared/theme/theme.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace vpos {

// An indeterminate circular progress indicator.
class LoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LoadingIndicator(QWidget* parent = nullptr, int diameter = 36);
    // The accent of the theme unless told otherwise.
    void setColorRole(ColorRole role) { m_color.reset(); m_role = role; update(); }
    void setColor(const QColor& c) { m_color = c; update(); }
    // Leaves 4 px free on each side of the ring.
    QSize sizeHint() const override { return {m_diameter + 8, m_diameter + 8}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_diameter;
    // When set, it wins over m_role; setColorRole() empties it.
    std::optional<QColor> m_color;
    ColorRole m_role = ColorRole::Action;
    int m_angle = 0;
    // 0 means that no timer is running.
    int m_timer = 0;
};

}  // namespace vpos
