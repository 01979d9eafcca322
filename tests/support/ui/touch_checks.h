#pragma once
// Touch targets a finger misses: the shown buttons under a widget that are
// narrower or lower than the theme's touch size.
#include "shared/theme/theme.h"

#include <QAbstractButton>
#include <QStringList>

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

}  // namespace vpos::test
