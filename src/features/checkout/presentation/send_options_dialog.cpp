/*
 * Builds a card with one button for each delivery channel and turns the tap into a string for the
 * caller. A channel button stores its key and closes the dialog as accepted, while the cancel
 * action closes it as rejected. The static entry point copies the key out when the dialog
 * finishes, because it can't rely on the dialog after the awaited exec().
 */
#include "features/checkout/presentation/send_options_dialog.h"

#include "shared/widgets/material_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vpos {

SendOptionsDialog::SendOptionsDialog(QWidget* context) : OverlayDialog(context)
{
    setObjectName(QStringLiteral("sendOptions"));
    setCardWidth(380);
    QVBoxLayout* body = this->body();
    body->setContentsMargins(24, 24, 24, 16);
    body->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Senden"), card());
    title->setObjectName(QStringLiteral("sendOptionsTitle"));
    body->addWidget(title);
    body->addSpacing(8);
    const struct {
        const char* channel;
        const char* text;
        const char* icon;
    } channels[] = {{"whatsapp", "WhatsApp senden", "whatsapp"}, {"sms", "SMS senden", "sms"}, {"email", "E-Mail senden", "email"}};
    for (const auto& c : channels) {
        auto* button = new MaterialButton(QString::fromUtf8(c.text), card());
        button->setObjectName(QStringLiteral("send-") + QString::fromLatin1(c.channel));
        button->setVariant(MaterialButton::Variant::Outlined);
        button->setColorRole(ColorRole::Accent);
        button->setIconName(QString::fromLatin1(c.icon));
        // The lambda keeps its own copy, since the loop's locals are gone by the time a button is
        // clicked.
        const QString channel = QString::fromLatin1(c.channel);
        connect(button, &QAbstractButton::clicked, this, [this, channel] {
            // Set before done(), so that whoever reads channel() at the finished signal sees the
            // tapped channel.
            m_channel = channel;
            done(Accepted);
        });
        body->addWidget(button);
    }
    body->addSpacing(4);
    addAction(QStringLiteral("Abbrechen"), Rejected)->setObjectName(QStringLiteral("sendCancel"));
}

QCoro::Task<QString> SendOptionsDialog::choose(QWidget* context)
{
    QPointer dialog(new SendOptionsDialog(context));
    // The dialog deletes itself once closed: its choice is read on the way.
    QString channel;
    QObject::connect(dialog.data(), &Overlay::finished, dialog.data(), [&channel, d = dialog.data()](int) { channel = d->channel(); });
    const int result = co_await dialog->exec();
    co_return result == Accepted ? channel : QString();
}

}  // namespace vpos
