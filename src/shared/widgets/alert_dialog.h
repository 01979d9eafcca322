#pragma once
// A dialog with a title, a message or content of its own, and a row of
// actions at the bottom right. Each action closes the dialog with its result.
#include "shared/widgets/overlay_dialog.h"

#include <QString>

class QLabel;

namespace vpos {

class AlertDialog : public OverlayDialog {
    Q_OBJECT
public:
    AlertDialog(QWidget* context, const QString& title, const QString& message = {});

    // Where content between the message and the actions goes.
    QVBoxLayout* content() const { return m_content; }

private:
    QVBoxLayout* m_content;
};

}  // namespace vpos
