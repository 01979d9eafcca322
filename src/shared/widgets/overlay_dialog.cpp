/*
 * Centres a card in the dimmed window and sizes it to its content. Callers fill the body layout
 * and add buttons, whose clicks end the dialog through done() with their result. Overlay calls
 * place() on opening, when the window changes size and when the watched card asks for a new
 * layout, so content may change while the dialog is open.
 */
#include "shared/widgets/overlay_dialog.h"

#include "shared/widgets/material_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vpos {

class OverlayDialog::Card : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("dialogCard")); }
    std::optional<QColor> color;
    int radius = 16;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        p.fillPath(path, color.value_or(theme::color(ColorRole::Dialog)));
    }
    void mousePressEvent(QMouseEvent*) override {}  // taps on the card never reach the scrim
};

// The context is passed on as the opener too, which ties the dialog to its screen. A null context
// leaves no host, and place() then does nothing.
OverlayDialog::OverlayDialog(QWidget* context) : Overlay(context ? context->window() : nullptr, context)
{
    setObjectName(QStringLiteral("overlayDialog"));
    m_card = new Card(this);
    setPanelShadow(m_card, 32, QPoint(0, 8), QColor(0, 0, 0, 90), m_card->radius);
    m_body = new QVBoxLayout(m_card);
    m_body->setContentsMargins(24, 24, 24, 24);
    m_body->setSpacing(12);
    // Makes a layout request of the card, such as a label growing by a line, place it again.
    watchPanel(m_card);
}

void OverlayDialog::setCardWidth(int width)
{
    // Before opening, storing the width is enough: open() calls place().
    m_cardWidth = width;
    if (isOpen())
        place();
}

void OverlayDialog::setCardRadius(int radius)
{
    m_card->radius = radius;
    m_card->update();
    // The shadow keeps its own copy of the radius, so both must change together.
    setPanelShadowRadius(radius);
}

void OverlayDialog::setCardColor(const QColor& c)
{
    m_card->color = c;
    m_card->update();
}

MaterialButton* OverlayDialog::actionButton(const QString& label, bool raised)
{
    auto* button = new MaterialButton(label);
    button->setColorRole(ColorRole::Primary);
    if (raised)
        button->setForegroundRole(ColorRole::OnPrimary);
    else
        button->setVariant(MaterialButton::Variant::Text);
    button->setVerticalPadding(12);
    return button;
}

QHBoxLayout* OverlayDialog::actions()
{
    // The row is appended once; content added to the body afterwards lands below it.
    if (!m_actions) {
        m_actions = new QHBoxLayout;
        m_actions->setSpacing(8);
        m_actions->addStretch(1);
        m_body->addSpacing(4);
        m_body->addLayout(m_actions);
    }
    return m_actions;
}

MaterialButton* OverlayDialog::addAction(const QString& label, int result, bool raised)
{
    MaterialButton* button = actionButton(label, raised);
    connect(button, &QAbstractButton::clicked, this, [this, result] { done(result); });
    actions()->addWidget(button);
    return button;
}

OverlayDialog* OverlayDialog::topmost(QWidget* window)
{
    if (!window)
        return nullptr;
    OverlayDialog* top = nullptr;
    // Children are listed from bottom to top, as raise() moves a widget to the end, so the last
    // open one found is on top.
    for (auto* d : window->window()->findChildren<OverlayDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isOpen())
            top = d;
    return top;
}

void OverlayDialog::place()
{
    QWidget* window = host();
    if (!window)
        return;
    // Keeps at least 16 px free on each side: a window 360 px wide gives a card of 328.
    const int w = std::min(m_cardWidth, window->width() - 32);
    m_card->setFixedWidth(w);
    // Wrapped text needs the height it takes at this width, which the size
    // hint alone does not know. The card goes straight to its place and size:
    // each resize on the way (to its size hint, say) repaints all of it.
    const int wanted = std::max(m_card->sizeHint().height(), m_card->hasHeightForWidth() ? m_card->heightForWidth(w) : 0);
    // Content taller than the window is held to its height less 32 px.
    const int h = std::min(wanted, window->height() - 32);
    m_card->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

}  // namespace vpos

namespace vpos {
QWidget* OverlayDialog::card() const { return m_card; }
}  // namespace vpos
