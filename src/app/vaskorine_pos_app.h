#pragma once
// The root of the user interface: the window that shows the router's pages
// and follows the system's light or dark setting.
#include "shared/routing/app_router.h"

#include <QMainWindow>
#include <QPointer>

#include <chrono>
#include <future>
#include <memory>

class QStackedLayout;

namespace vpos {

struct LateTerminalApproval;

class VaskorinePosApp : public QMainWindow {
    Q_OBJECT
public:
    explicit VaskorinePosApp(QWidget* parent = nullptr);
    ~VaskorinePosApp() override;

    AppRouter* router() const { return m_router.get(); }

    // Shows the window once the stored sign-in has been restored and the
    // first page has the data of its first frame (so the first page drawn is
    // the right one, complete), or after `limit` when that takes longer.
    void showWhenReady(std::chrono::milliseconds limit);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void useRouter(std::shared_ptr<AppRouter> router);
    // The sign-in has settled: the first page is built (if it waits) and the
    // window shown once that page is complete.
    void startFirstPage();
    void showWhenPageComplete();
    void showLaidOut();
    // While the window waits for its first page, a worker makes the pages of
    // its backing store present; the first frame then writes into memory that
    // is already there (a window of 1280×800 is a thousand pages).
    void prepareBackingStore();
    void awaitBackingStore();
    void applyTheme();
    void showLateApproval(const LateTerminalApproval& approval);

    QWidget* m_host;
    std::shared_ptr<AppRouter> m_router;
    QPointer<QWidget> m_view;
    bool m_applyingTheme = false;
    bool m_signInSettled = false;
    bool m_showPending = false;
    bool m_layOutAheadAsked = false;
    std::future<void> m_backingStorePrepared;
    // A router made while the stored sign-in is still being restored builds
    // no page (it would be the login, which nobody sees before the router of
    // the settled sign-in replaces it): it starts once the sign-in has
    // settled, or when the window is shown before that.
    bool m_startPending = false;
};

// The page shown instead of the application when start-up fails.
QWidget* makeStartupFailurePage(const QString& error);

}  // namespace vpos
