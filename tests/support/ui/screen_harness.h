#pragma once
// Shows a widget in a real (offscreen) window so that layout, painting and
// events run as on the till. When $VASKORINE_SCREENSHOT_DIR is set, save()
// writes "<dir>/<name>.png" so anyone can look at the screen.
#include <QSize>
#include <QString>
#include <QWidget>

#include "event_loop.h"

namespace vpos::test {

class ScreenHarness {
public:
    explicit ScreenHarness(QWidget* widget, QSize size = QSize(1280, 800));
    ~ScreenHarness();

    QWidget* widget() const { return m_widget; }
    // Lets layouts, timers of zero delay and paint events run.
    void settle(int ms = 20);
    QImage grab();
    // Saves a PNG when screenshots are asked for; returns the path or "".
    QString save(const QString& name);

private:
    QWidget* m_widget;
};

}  // namespace vpos::test
