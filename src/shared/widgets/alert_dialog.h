#pragma once
// A dialog with a title, a message or content of its own, and a row of
// actions at the bottom right. Each action closes the dialog with its result.
#include "shared/widgets/overlay_dialog.h"

#include <QString>

class QHBoxLayout;
class QLabel;

namespace vpos {

class MaterialButton;

class AlertDialog : public OverlayDialog {
    Q_OBJECT
public:
    AlertDialog(QWidget* context, const QString& title, const QString& message = {});

    // Where content between the message and the actions goes.
    QVBoxLayout* content() const { return m_content; }
    // Adds an action; a raised one is a filled button, the others text buttons.
    MaterialButton* addAction(const QString& label, int result, bool raised = false);

private:
    QVBoxLayout* m_content;
    QHBoxLayout* m_actions;
};

}  // namespace vpos
