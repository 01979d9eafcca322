#pragma once
// A panel that slides over its host page from the left, above a dimmed
// scrim. A tap on the scrim or Escape closes it. Closing only hides it: the
// panel's content lives as long as the host page, so work that the content
// started (a clock-in, a sign-out) can still finish and report.
//
//     m_drawer = new SideDrawer(new PosSidebarDrawer(branchId), this);
//     m_drawer->openDrawer();
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace vpos {

class SideDrawer : public QWidget {
    Q_OBJECT
public:
    // Takes `content`; covers `host`.
    SideDrawer(QWidget* content, QWidget* host, int width = 320);

    QWidget* content() const { return m_content; }
    bool isOpen() const { return m_open; }
    void openDrawer();
    void closeDrawer();

    // The drawer that holds `widget`, if any.
    static SideDrawer* of(const QWidget* widget);

Q_SIGNALS:
    void opened();
    void closed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QWidget* m_panel;
    QWidget* m_content;
    QVariantAnimation* m_slide;
    int m_width;
    bool m_open = false;
};

}  // namespace vpos
