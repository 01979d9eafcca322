#pragma once
// Touch targets a finger misses: the shown buttons under a widget that are
// narrower or lower than the theme's touch size.
#include "shared/theme/theme.h"

#include <QAbstractButton>
#include <QSize>
#include <QStringList>
#include <QTest>

namespace vpos::test {

inline QStringList smallTouchTargets(QWidget* root)
{
    QStringList small;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(root->window()) || !b->isVisible())
            continue;
        if (b->width() < theme::kTouchTarget || b->height() < theme::kTouchTarget)
            small << QStringLiteral("%1 (%2x%3)")
                         .arg(b->objectName().isEmpty() ? b->text() + QLatin1Char(':') + b->metaObject()->className() : b->objectName())
                         .arg(b->width())
                         .arg(b->height());
    }
    return small;
}

// The rows of a test run at the sizes a till runs in, light and dark: the
// columns "size" (QSize) and "dark" (bool).
inline void addTillSizeRows()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    for (const QSize size : {QSize(1280, 800), QSize(800, 600), QSize(780, 600)})
        for (const bool dark : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light")))
                << size << dark;
}

}  // namespace vpos::test
