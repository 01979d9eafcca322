#pragma once
// Work that the application owns: it runs to its end whatever happens to the
// screen that started it. Everything that moves food or money and is not a
// step of a seat's session runs here: a checkout's booking, a closing with
// its printout, a cancelled invoice, an expense, a reprint.
//
// A screen posts the work and keeps at most a weak way back to itself
// (ScreenLink, shared/screen/screen_link.h). What the work has to tell the
// cashier reaches that screen while it is shown, and the window-level notice
// (noticePosted, shown by the main window wherever the till stands) once it
// has gone; never only the log.
//
//     auto runs = container.read(appRunsProvider);
//     runs->start(QStringLiteral("closing:") + branchId,
//                 [=] { return createAndPrint(api, request, link); }, "ClosingScreen");
//
// A run with a key runs at most once at a time: a second start with the key
// of a running one is refused (one tap, one request, also across a screen
// that was closed and opened again); a screen renders its busy state from
// isRunning(key) and runningChanged.
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace vpos {

enum class NoticeKind { success, error, warning, info };

// A message for the cashier.
struct Notice {
    QString text;
    NoticeKind kind = NoticeKind::info;
    std::chrono::milliseconds duration{4000};
    // Not empty: the message must be acknowledged (a dialog with this title
    // and "Verstanden") instead of passing as a toast.
    QString title;
};

// Held by shared_ptr (appRunsProvider): a running run keeps it alive.
class AppRuns : public QObject, public std::enable_shared_from_this<AppRuns> {
    Q_OBJECT
public:
    // Starts `work` at once; it runs to its end on its own. An exception that
    // escapes it is logged as "[component] ❌ <technical text>" and posted
    // as an error notice (German text of the error mapping).
    void start(QCoro::Task<> work, const char* component);
    // The same, at most once at a time per key: `make` makes the work only
    // when no run with this key is running; false (nothing made, nothing
    // started) while one is. (A QCoro task starts when it is made: the work
    // must not exist before the key is known to be free.)
    bool start(const QString& key, const std::function<QCoro::Task<>()>& make, const char* component);

    bool isRunning(const QString& key) const { return m_keys.contains(key); }
    // Runs that have not ended yet (tests wait for 0).
    int running() const { return m_running; }

    // Shows `notice` at window level (for a run whose screen has gone).
    void post(const Notice& notice);

Q_SIGNALS:
    void noticePosted(const vpos::Notice& notice);
    // A keyed run started or ended.
    void runningChanged(const QString& key, bool running);
    // The last running run ended.
    void idle();

private:
    static QCoro::Task<> run(std::shared_ptr<AppRuns> self, QCoro::Task<> work, QString key, const char* component);
    void finished(const QString& key);

    QSet<QString> m_keys;
    int m_running = 0;
};

}  // namespace vpos
