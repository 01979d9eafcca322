#pragma once
#include <QColor>
#include <QWidget>

namespace vpos {

// An indeterminate circular progress indicator.
class LoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LoadingIndicator(QWidget* parent = nullptr, int diameter = 36);
    void setColor(const QColor& c) { m_color = c; update(); }
    QSize sizeHint() const override { return {m_diameter + 8, m_diameter + 8}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_diameter;
    QColor m_color;
    int m_angle = 0;
    int m_timer = 0;
};

}  // namespace vpos
