/*
 * Turns the submit keys of one text field into a signal: the filter claims the key at the shortcut
 * stage and emits the field's text at the key press that follows.
 */
#include "features/order/presentation/scan_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vpos {

ScanKeys::ScanKeys(QLineEdit* field) : QObject(field), m_field(field)
{
    field->installEventFilter(this);
}

bool ScanKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ends = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab;
    // The keypad's Enter carries KeypadModifier, so that flag is masked out; with Ctrl or Alt held
    // the key passes on.
    if (!ends || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // the key stays with the field, no shortcut takes it
        return true;
    }
    Q_EMIT submitted(m_field->text());
    return true;
}

}  // namespace vpos
