/*
 * Sizes the widget before showing it and then runs the event loop briefly, so that layout and
 * painting have had their turn; grab() settles again to catch later changes.
 */
#include "screen_harness.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QtTest>

namespace vpos::test {

ScreenHarness::ScreenHarness(QWidget* widget, QSize size) : m_widget(widget)
{
    m_widget->resize(size);
    m_widget->show();
    settle();
}

ScreenHarness::~ScreenHarness() = default;

void ScreenHarness::settle(int ms) { processEvents(ms); }

QImage ScreenHarness::grab()
{
    settle();
    return m_widget->grab().toImage();
}

QString ScreenHarness::save(const QString& name)
{
    const QString dir = qEnvironmentVariable("VASKORINE_SCREENSHOT_DIR");
    // Without a directory nothing is grabbed or settled.
    if (dir.isEmpty())
        return {};
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    grab().save(path);
    return path;
}

}  // namespace vpos::test
