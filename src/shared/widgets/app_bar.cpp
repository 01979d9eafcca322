#include "shared/widgets/app_bar.h"

#include "shared/theme/material_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

AppBar makeAppBar(const QString& title, const char* barName, const char* titleName, const char* dividerName)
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

QToolButton* appBarButton(const char* icon, const QString& tip, const char* name)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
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

}  // namespace vpos
