/*
 * Fits the Material controls and a painted page to the sign-in forms: constructor arguments go to
 * the base setters, and the button runs a stored callback.
 */
#include "shared/widgets/platform_widget.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vpos {

PlatformButton::PlatformButton(const QString& text, std::function<void()> onPressed, QWidget* parent) : MaterialButton(text, parent)
{
    setOnPressed(std::move(onPressed));
    // Connected once. The lambda reads m_onPressed at the click, so setOnPressed() can swap the
    // action without a second connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

void PlatformButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    // An empty std::function converts to false, which greys the button out.
    setEnabled(bool(m_onPressed));
}

PlatformScaffold::PlatformScaffold(QWidget* body, ColorRole background, QWidget* parent)
    : QWidget(parent), m_background(background)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body);
}

void PlatformScaffold::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Looked up at each paint, so a repaint picks up the colour the theme holds then.
    p.fillRect(rect(), theme::color(m_background));
}

PlatformTextField::PlatformTextField(const QString& label, const QString& hint, const QString& leadingIcon, bool obscureText,
                                     QWidget* parent)
    : MaterialTextField(parent)
{
    setLabel(label);
    setHint(hint);
    if (!leadingIcon.isEmpty())
        setLeadingIcon(leadingIcon);
    setObscured(obscureText);
    setRadius(4);
}

}  // namespace vpos
