#pragma once
// Dialogs of the till: a card over a dimmed window, inside the window (a
// touch till runs full screen). A flow awaits its dialog:
//
//     auto* dialog = new AdminPinDialog(this);
//     const int result = co_await dialog->exec();   // the dialog deletes itself
//
// The awaiting coroutine resumes also when the window goes away meanwhile
// (with Rejected), so it must check its own lifetime guard as after any await.
#include <QCoroTask>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace vpos {

class DialogOutcome;

class OverlayDialog : public QWidget {
    Q_OBJECT
public:
    enum Result { Rejected = 0, Accepted = 1 };

    // Covers the window of `context`.
    explicit OverlayDialog(QWidget* context);
    ~OverlayDialog() override;

    // The card's content goes here.
    QVBoxLayout* body() const { return m_body; }
    QWidget* card() const { return m_card; }
    void setCardWidth(int width);
    void setCardRadius(int radius) { m_radius = radius; update(); }
    void setCardColor(const QColor& c) { m_cardColor = c; update(); }
    // A tap on the dimmed area or Escape closes the dialog (Rejected).
    void setBarrierDismissible(bool dismissible) { m_dismissible = dismissible; }

    // Shows the dialog; completes with the result when it closes.
    QCoro::Task<int> exec();
    void open();
    void done(int result);
    bool isOpen() const { return m_open; }

    // The open dialog on top of a window, if any (tests).
    static OverlayDialog* topmost(QWidget* window);

Q_SIGNALS:
    void finished(int result);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QWidget* m_card;
    QVBoxLayout* m_body;
    int m_cardWidth = 400;
    int m_radius = 16;
    QColor m_cardColor;
    bool m_dismissible = true;
    bool m_open = false;
    bool m_done = false;
    std::shared_ptr<DialogOutcome> m_outcome;
};

// Shared between a dialog and the coroutine awaiting it, so either may end first.
class DialogOutcome : public QObject {
    Q_OBJECT
public:
    int result = OverlayDialog::Rejected;
    bool settled = false;
Q_SIGNALS:
    void ready();
};

}  // namespace vpos
