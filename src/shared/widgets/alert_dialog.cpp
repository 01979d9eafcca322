/*
 * Builds a dialog card from top to bottom in its constructor: title, optional message, a layout
 * for the caller's own widgets, then the action row. The order of these calls is the order on
 * screen.
 */
#include "shared/widgets/alert_dialog.h"

#include "shared/theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vpos {

AlertDialog::AlertDialog(QWidget* context, const QString& title, const QString& message) : OverlayDialog(context)
{
    setObjectName(QStringLiteral("alertDialog"));
    setCardWidth(440);
    setCardRadius(16);
    body()->setSpacing(16);

    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("alertTitle"));
    QFont tf = titleLabel->font();
    tf.setPixelSize(22);
    tf.setBold(true);
    titleLabel->setFont(tf);
    titleLabel->setWordWrap(true);
    theme::setTextRole(titleLabel, ColorRole::OnSurface);
    body()->addWidget(titleLabel);

    // Without a message no label is made, so the body's 16 px spacing is not spent on an empty
    // row.
    if (!message.isEmpty()) {
        auto* text = new QLabel(message);
        text->setObjectName(QStringLiteral("alertMessage"));
        QFont mf = text->font();
        mf.setPixelSize(16);
        text->setFont(mf);
        text->setWordWrap(true);
        theme::setTextRole(text, ColorRole::TextMuted);
        body()->addWidget(text);
    }

    // Created even when nobody fills it, so content() has a layout to return once the constructor
    // is done.
    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    body()->addLayout(m_content);

    actions();  // below the content, whatever a caller adds to it later
}

}  // namespace vpos
