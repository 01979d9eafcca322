#pragma once
// The bar at the top of a back-office page: a back button, the title and
// the page's actions as round icon buttons, on the surface colour over a
// hairline.
//
// Pages that lay out their own bar use makeAppBar: the bar, its row of
// buttons around the title and the hairline, coloured by app_style.qss
// through the object names the page gives.
//
//     const AppBarParts bar = makeAppBar(QStringLiteral("Rechnungen"), "ordersAppBar", "ordersTitle", "ordersDivider");
//     bar.row->addWidget(appBarButton("refresh", QStringLiteral("Aktualisieren"), "ordersRefresh"));
//
// The class:
//
//     auto* bar = new AppBar(QStringLiteral("Tagesabschluss"));
//     connect(bar->backButton(), &QToolButton::clicked, this, [this] { goBack(); });
//     auto* refresh = bar->addAction("refresh", QStringLiteral("Aktualisieren"), "closingRefresh");
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace vpos {

// A round icon button of an app bar (touch-sized, the tip also its accessible name).
QToolButton* appBarButton(const char* icon, const QString& tip, const char* objectName);

struct AppBarParts {
    QWidget* column;   // the bar and the hairline, for the page's layout
    QHBoxLayout* row;  // holds the title; buttons go before and after it
    QLabel* title;
};

AppBarParts makeAppBar(const QString& title, const char* barName, const char* titleName, const char* dividerName);

class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    QToolButton* backButton() const { return m_back; }
    QLabel* titleLabel() const { return m_title; }
    void setTitle(const QString& title);
    // An action at the right end, after those added before.
    QToolButton* addAction(const char* icon, const QString& tip, const char* objectName);
    // A widget of the page's own at the right end (a labelled button).
    void addWidget(QWidget* widget);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QHBoxLayout* m_row;
    QToolButton* m_back;
    QLabel* m_title;
};

}  // namespace vpos
