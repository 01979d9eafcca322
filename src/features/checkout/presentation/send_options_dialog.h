#pragma once
// "Senden": the channel of the digital receipt. The dialog checks nothing;
// the checkout's own checks run when it pays with the chosen channel.
//
//     const QString channel = co_await SendOptionsDialog::choose(this);   // "" when cancelled
#include "shared/widgets/overlay_dialog.h"

#include <QCoroTask>

#include <QString>

namespace vpos {

class SendOptionsDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit SendOptionsDialog(QWidget* context);

    // "whatsapp", "sms", "email", or "" for "Abbrechen".
    const QString& channel() const { return m_channel; }
    static QCoro::Task<QString> choose(QWidget* context);

private:
    QString m_channel;
};

}  // namespace vpos
