#include "shared/widgets/centered_scroll_view.h"

#include <QGridLayout>

namespace vpos {

CenteredScrollView::CenteredScrollView(QWidget* centred, int margin, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("centeredScrollView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea#centeredScrollView { background: transparent; }"));

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("centeredScrollContent"));
    content->setAutoFillBackground(false);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(margin, margin, margin, margin);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(2, 1);
    // The middle column takes all it may (up to the widget's maximum width);
    // the sides take the rest.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1000);
    grid->setColumnStretch(2, 1);
    grid->addWidget(centred, 1, 1);
    setWidget(content);
    // setWidget() makes the content paint the window colour: the page behind
    // the scroll view shows through instead.
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

}  // namespace vpos
