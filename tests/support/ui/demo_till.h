#pragma once
// The whole till in this process against a demo back end the test runs (its
// address already the configured server): a provider container, the till's
// window in an offscreen window with its harness, waiting at the login.
// signIn() signs in with the demo account and chooses branch and staff
// member, as the sign-in pages do, and waits for the table map. On
// destruction the window goes first, then the container; the demo back end
// must outlive this object.
//
//     m_till = std::make_unique<DemoTill>();
//     m_till->signIn(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1001"));
//     m_till->router()->go(routes::checkout(...));
#include "app/vaskorine_pos_app.h"
#include "core/state/provider.h"
#include "demo_backend.h"

#include "screen_harness.h"
#include "test_platform.h"
#include "ui_fixture.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace vpos {
class AppRouter;
}

namespace vpos::test {

// A demo back end on a free port with the tests' access token, the till's
// configured server (in the preferences too) and the screens behind the routes.
std::unique_ptr<demo::DemoBackend> startDemoBackend(TestPlatform& platform, demo::DemoOptions options = {});

class DemoTill {
public:
    // Each step of the till may take a while beside other tests under the sanitizers.
    static constexpr int kWaitMs = kUiWaitMs;

    explicit DemoTill(QSize size = QSize(1280, 800));
    ~DemoTill();
    DemoTill(const DemoTill&) = delete;
    DemoTill& operator=(const DemoTill&) = delete;

    // The demo account ("demo"), then branch and staff member.
    void signIn(const QString& branchId, const QString& staffId);

    state::ProviderContainer& container() const { return *m_container; }
    VaskorinePosApp& app() const { return *m_app; }
    ScreenHarness& harness() const { return *m_harness; }
    AppRouter* router() const;
    QString location() const;
    QWidget* page() const;
    void waitForLocation(const QString& location) const;

    // The shown widget of that name anywhere in the till's window (pages,
    // dialogs and sheets), or null.
    template <class T = QWidget>
    T* shown(const QString& name) const
    {
        for (T* w : m_app->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Waits until the named button is shown and enabled, then taps it.
    void tap(const QString& name) const;
    // The text of the shown label of that name, or empty.
    QString text(const QString& name) const;
    // Opens the checkout of a table in Wien's "Stube" and waits until ready()
    // holds. The demo's carts are "active": the checkout waits for the order
    // screen's save on the fake clock, so the clock moves on while it waits.
    void openWienCheckout(TestPlatform& platform, const QString& seatId, const std::function<bool()>& ready,
                          const QString& what) const;

private:
    std::unique_ptr<state::ProviderContainer> m_container;
    std::unique_ptr<VaskorinePosApp> m_app;
    std::unique_ptr<ScreenHarness> m_harness;
};

}  // namespace vpos::test
