#pragma once
// The bar at the top of a back-office page: a back button, the title and
// the page's actions as round icon buttons, on the surface colour over a
// hairline.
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

class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    QToolButton* backButton() const { return m_back; }
    QLabel* titleLabel() const { return m_title; }
    void setTitle(const QString& title);
    // An action at the right end, after those added before.
    QToolButton* addAction(const char* icon, const QString& tip, const char* objectName);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QHBoxLayout* m_row;
    QToolButton* m_back;
    QLabel* m_title;
};

}  // namespace vpos
