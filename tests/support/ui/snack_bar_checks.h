#pragma once
// What the snack bar on screen hides: the shown buttons and scrolling lists
// of a window whose visible part reaches under the bar.
#include "shared/widgets/snackbar_utils.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QStringList>

namespace vpos::test {

inline QStringList coveredBySnackBar(QWidget* window)
{
    QStringList covered;
    SnackBarHost* host = SnackBarHost::of(window);
    if (!host || !host->current())
        return covered;
    const QRect bar = host->geometry();
    auto check = [&](QWidget* w) {
        if (!w->isVisible() || host->isAncestorOf(w))
            return;
        const QRect seen = w->visibleRegion().boundingRect();
        if (seen.isEmpty())
            return;
        const QRect inWindow(w->mapTo(window, seen.topLeft()), seen.size());
        if (inWindow.intersects(bar))
            covered << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        check(b);
    for (QAbstractScrollArea* a : window->findChildren<QAbstractScrollArea*>())
        check(a->viewport());
    return covered;
}

}  // namespace vpos::test
