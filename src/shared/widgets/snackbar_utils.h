#pragma once
// Snack bars and the application's toast.
//
// Bars are queued per window and shown one at a time at its bottom. A bar with
// an action stays until the action is used or the bar is swiped away; one
// without closes after its display time. A bar that stays takes its room from
// the window (the window's content ends above it), so it hides no button and
// no last line of a list for as long as it is there; a passing one floats
// over the content. The toast first removes whatever is shown or waiting,
// then shows itself for its duration (small, bottom right).
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vpos {

enum class ToastType { success, error, info, warning };

struct SnackBar {
    QString text;                             // plain text content
    std::function<QWidget*()> content;        // or a ready-made content, made when shown
    std::optional<QColor> background;
    std::chrono::milliseconds duration{4000};
    QString actionLabel;                      // an action keeps the bar until used
    std::function<void()> onAction;
    QColor actionColor = Qt::white;
    int radius = 4;
    QMargins margin{16, 0, 16, 16};
    std::optional<int> width;                 // none: the window's width less the margins
    bool animateIn = false;                   // fade in and slide from the right
    QString objectName;                       // for tests and styling
};

class SnackBarHost;

// The bar on screen: paints its background and holds the content row.
class SnackBarWidget : public QWidget {
    Q_OBJECT
public:
    SnackBarWidget(const SnackBar& bar, QWidget* parent);
    const SnackBar& bar() const { return m_bar; }
    QString text() const { return m_bar.text; }
    // Presses the action (tests and keyboard).
    void triggerAction();

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    SnackBar m_bar;
    int m_pressX = -1;
    int m_homeX = 0;
};

// One per window: the queue of bars and the one shown.
class SnackBarHost : public QWidget {
    Q_OBJECT
public:
    // The host of the window that `context` belongs to (made on first use).
    static SnackBarHost* of(QWidget* context);

    void show(SnackBar bar);
    // Removes the bar on screen and everything that waits.
    void clear();

    SnackBarWidget* current() const { return m_current; }
    int queued() const { return int(m_queue.size()); }
    // The height the bar on screen takes from the bottom of the window's
    // content (0 while none or a passing one is shown).
    int reservedHeight() const { return m_reserved; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackBarHost(QWidget* window);
    void showNext();
    void closeCurrent();
    void place();
    void reserve(int height);

    std::deque<SnackBar> m_queue;
    int m_reserved = 0;
    QPointer<SnackBarWidget> m_current;
    QPointer<QObject> m_timer;
};

// The toast with a message, shown for 2 s unless a duration is given.
void showAppToast(QWidget* context, const QString& message, ToastType type,
                  std::chrono::milliseconds duration = std::chrono::milliseconds(2000));
// A bar built by a caller, shown as a toast: its kind comes from its colour,
// its text (or content) and duration are kept, everything else is dropped.
void showAppToastFromSnackBar(QWidget* context, const SnackBar& snackBar);
ToastType toastTypeForColor(const std::optional<QColor>& background);

}  // namespace vpos
