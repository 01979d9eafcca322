#pragma once
// The app bar of a page: 64 px in the surface colour, a row of buttons
// around a title, and a hairline below it. Colours come from app_style.qss
// by the object names the page gives.
//
//     const AppBar bar = makeAppBar(QStringLiteral("Rechnungen"), "ordersAppBar", "ordersTitle", "ordersDivider");
//     bar.row->insertWidget(0, appBarButton("arrow_back", QStringLiteral("Zurück"), "ordersBack"));
//     bar.row->addWidget(appBarButton("refresh", QStringLiteral("Aktualisieren"), "ordersRefresh"));
//     layout->addWidget(bar.column);
#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

namespace vpos {

struct AppBar {
    QWidget* column;   // the bar and the hairline, for the page's layout
    QHBoxLayout* row;  // holds the title; buttons go before and after it
    QLabel* title;
};

AppBar makeAppBar(const QString& title, const char* barName, const char* titleName, const char* dividerName);

// An icon button of an app bar: 48 x 48, round when pressed, named by its
// tool tip for the screen reader.
QToolButton* appBarButton(const char* icon, const QString& tip, const char* name);

}  // namespace vpos
