#pragma once
// The root of the user interface: the window that shows the router's pages
// and follows the system's light or dark setting.
#include "shared/routing/app_router.h"

#include <QMainWindow>
#include <QPointer>

#include <chrono>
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

    // Shows the window once the stored sign-in has been restored (so the
    // first page drawn is the right one, complete), or after `limit` when
    // the restore takes longer.
    void showWhenReady(std::chrono::milliseconds limit);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void useRouter(std::shared_ptr<AppRouter> router);
    void applyTheme();
    void showLateApproval(const LateTerminalApproval& approval);

    QWidget* m_host;
    std::shared_ptr<AppRouter> m_router;
    QPointer<QWidget> m_view;
    bool m_applyingTheme = false;
    bool m_signInSettled = false;
    bool m_showPending = false;
    // The router builds its first page when the window is shown: a router
    // made while the stored sign-in is still being restored would build a
    // page (the login) that nobody sees before the next router replaces it.
    bool m_startPending = false;
};

// The page shown instead of the application when start-up fails.
QWidget* makeStartupFailurePage(const QString& error);

}  // namespace vpos
