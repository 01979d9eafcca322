/*
 * Builds page headers in two ways that share appBarButton(). makeAppBar() assembles plain widgets
 * whose object names leave the colouring to a style sheet, while AppBar is a widget that paints
 * its own surface and hairline from the theme. In both, the title takes the stretch, which pushes
 * whatever is added after it to the right end.
 */
#include "shared/widgets/app_bar.h"

#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"

#include <QFrame>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

// The returned column has no parent yet, so the caller has to put it into a layout or give it one.
// The bar and the line become its children through the column's layout.
AppBarParts makeAppBar(const QString& title, const char* barName, const char* titleName, const char* dividerName)
{
    auto* bar = new QWidget;
    bar->setObjectName(QString::fromLatin1(barName));
    bar->setFixedHeight(64);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    auto* label = new QLabel(title);
    label->setObjectName(QString::fromLatin1(titleName));
    QFont tf = label->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    label->setFont(tf);
    row->addWidget(label, 1);

    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    auto* line = new QFrame;
    line->setObjectName(QString::fromLatin1(dividerName));
    line->setFixedHeight(1);
    v->addWidget(line);
    return {column, row, label};
}

// The button is returned without a parent and gets one when it is added to a row's layout. Its
// label is a glyph that needs the icon font, so the text and the font must be set together.
QToolButton* appBarButton(const char* icon, const QString& tip, const char* objectName)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(objectName));
    b->setProperty("appBarButton", true);
    b->setText(icons::glyph(icon));
    b->setFont(icons::font(24));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFixedSize(48, 48);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

AppBar::AppBar(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appBar"));
    setFixedHeight(65);   // 64 and the hairline
    m_row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the row's widgets off the painted hairline: 65 - 1 leaves 64,
    // in which a 48 px button has 8 above and 8 below.
    m_row->setContentsMargins(8, 0, 8, 1);
    m_row->setSpacing(4);
    m_back = appBarButton("arrow_back", QStringLiteral("Zurück"), "appBarBack");
    m_row->addWidget(m_back);
    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    QFont f = m_title->font();
    f.setPixelSize(20);
    f.setWeight(QFont::DemiBold);
    m_title->setFont(f);
    theme::setTextRole(m_title, ColorRole::Text);
    m_row->addWidget(m_title, 1);
}

void AppBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), theme::color(ColorRole::Surface));
    // Drawn after the surface fill, which covers the whole widget including this last pixel row.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::color(ColorRole::Outline));
}

void AppBar::setTitle(const QString& title)
{
    if (m_title->text() != title)
        m_title->setText(title);
}

QToolButton* AppBar::addAction(const char* icon, const QString& tip, const char* objectName)
{
    auto* button = appBarButton(icon, tip, objectName);
    m_row->addWidget(button);
    return button;
}

void AppBar::addWidget(QWidget* widget) { m_row->addWidget(widget); }

}  // namespace vpos
