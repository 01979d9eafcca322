#pragma once
// A layer over a page or a whole window: it dims what lies beneath (the
// scrim), holds one panel, and closes on a tap beside the panel or on Escape
// while it is dismissible. Dialogs (a card in the middle), the side drawer
// (a panel from the left) and bottom sheets (a panel from the bottom) are
// overlays; each places its panel and may animate it in.
//
// A flow awaits an overlay's result:
//
//     auto* sheet = new BottomSheet(this);
//     ...fill sheet->body()...
//     const int result = co_await sheet->exec();   // deletes itself when closed
//
// The awaiting coroutine also resumes when the overlay goes away with its
// window (with Rejected); a ScreenTask checks its own screen after it.
//
// An overlay over the window belongs to the screen that opened it: it closes
// (Rejected) when that screen goes (another page replaces it, the router is
// rebuilt) or is covered by a page pushed over it, so that no dialog of a
// screen that is gone stays over the next page with buttons that do nothing.
// A notice that must outlive its screen is opened on the window itself.
#include <QCoroTask>

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace vpos {

class OverlayOutcome;
class ShadowUnder;

class Overlay : public QWidget {
    Q_OBJECT
public:
    enum Result { Rejected = 0, Accepted = 1 };

    // Covers `host` and follows its size. With an `opener` (the widget whose
    // flow opens it), it closes when the opener is destroyed or the router
    // page that holds the opener is hidden.
    explicit Overlay(QWidget* host, QWidget* opener = nullptr);
    ~Overlay() override;

    // A tap on the scrim or Escape closes the overlay (Rejected).
    void setBarrierDismissible(bool dismissible) { m_dismissible = dismissible; }
    // Dialogs and sheets delete themselves when closed; a drawer stays to open again.
    void setDeleteOnClose(bool deleteOnClose) { m_deleteOnClose = deleteOnClose; }
    // A dialog whose own work ends its screen (a change of server signs out
    // and so replaces every page) stays until that work is done.
    void setClosesWithScreen(bool closes) { m_closesWithScreen = closes; }

    // Shows the overlay; completes with the result when it closes.
    QCoro::Task<int> exec();
    void open();
    void done(int result);
    bool isOpen() const { return m_open; }

Q_SIGNALS:
    void opened();
    void finished(int result);

protected:
    QWidget* host() const { return parentWidget(); }
    // Puts the panel in place: on open and whenever the host changes size.
    virtual void place() = 0;
    // Called after the overlay is shown (a slide, a fade).
    virtual void animateIn() {}
    // The panel's own events (a layout change) call for placing it again.
    void watchPanel(QWidget* panel);
    // A soft shadow under `panel` (see PanelShadow), over the scrim.
    void setPanelShadow(QWidget* panel, int blur, QPoint offset, QColor color, qreal radius);
    void setPanelShadowRadius(qreal radius);

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeWith(QWidget* opener);
    // The opener's screen went: the overlay hides at once and closes from the event loop.
    void closeForGoneOpener();

    QWidget* m_panel = nullptr;
    QPointer<ShadowUnder> m_shadow;
    QPointer<QWidget> m_openerPage;
    bool m_closing = false;
    bool m_closesWithScreen = true;
    bool m_dismissible = true;
    bool m_deleteOnClose = true;
    bool m_open = false;
    bool m_closed = false;
    std::shared_ptr<OverlayOutcome> m_outcome;
};

// Shared between an overlay and the coroutine awaiting it, so either may end first.
class OverlayOutcome : public QObject {
    Q_OBJECT
public:
    int result = Overlay::Rejected;
    bool settled = false;
    void settle(int r)
    {
        if (settled)
            return;
        settled = true;
        result = r;
        Q_EMIT ready();
    }
Q_SIGNALS:
    void ready();
};

}  // namespace vpos
