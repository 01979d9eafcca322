#include "shared/widgets/alert_dialog.h"

#include "shared/theme/app_colors.h"
#include "shared/theme/material_colors.h"
#include "shared/widgets/material_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vpos {

AlertDialog::AlertDialog(QWidget* context, const QString& title, const QString& message) : OverlayDialog(context)
{
    setObjectName(QStringLiteral("alertDialog"));
    setCardWidth(440);
    setCardRadius(16);
    const bool dark = isDarkTheme(parentWidget() ? parentWidget() : this);
    body()->setSpacing(16);

    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("alertTitle"));
    QFont tf = titleLabel->font();
    tf.setPixelSize(22);
    tf.setBold(true);
    titleLabel->setFont(tf);
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(dark ? QStringLiteral("white") : QStringLiteral("black")));
    body()->addWidget(titleLabel);

    if (!message.isEmpty()) {
        auto* text = new QLabel(message);
        text->setObjectName(QStringLiteral("alertMessage"));
        QFont mf = text->font();
        mf.setPixelSize(16);
        text->setFont(mf);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1;").arg((dark ? material::white(70) : material::black(70)).name(QColor::HexArgb)));
        body()->addWidget(text);
    }

    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    body()->addLayout(m_content);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    body()->addSpacing(4);
    body()->addLayout(m_actions);
}

MaterialButton* AlertDialog::addAction(const QString& label, int result, bool raised)
{
    const bool dark = isDarkTheme(parentWidget() ? parentWidget() : this);
    auto* button = new MaterialButton(label);
    if (raised) {
        button->setColor(dark ? QColor(Qt::white) : QColor(Qt::black));
        button->setForeground(dark ? QColor(Qt::black) : QColor(Qt::white));
    } else {
        button->setVariant(MaterialButton::Variant::Text);
        button->setColor(dark ? QColor(Qt::white) : QColor(Qt::black));
    }
    button->setVerticalPadding(12);
    connect(button, &QAbstractButton::clicked, this, [this, result] { done(result); });
    m_actions->addWidget(button);
    return button;
}

}  // namespace vpos
