#pragma once
// The ground of every UI test: fake platform services (fresh caches
// included), a fake back end with master data that is the till's configured
// server, the screens behind the routes, the light theme, and, once asked
// for, a provider container with the till's window in an offscreen window.
// On destruction it lets loads still on their way land, closes the window
// and puts back everything process-wide.
//
//     class MyScreenTest : public QObject {
//         Q_OBJECT
//         std::unique_ptr<UiFixture> f;
//     private Q_SLOTS:
//         void init() { f = std::make_unique<UiFixture>(); }
//         void cleanup() { f.reset(); }
//         void aTapChoosesTheMember()
//         {
//             f->setUser(Json::array({UiFixture::branch("wien", "Wien")}));
//             f->setStaff("wien", Json::array({UiFixture::member("/staff/2", "Max", "Mustermann")}));
//             f->start();
//             f->signIn();
//             f->waitForLocation("/select-staff");
//             f->tap("staff-/staff/2");
//             f->waitForLocation("/map/wien");
//         }
//     };
#include "app/vaskorine_pos_app.h"
#include "core/state/provider.h"

#include "fake_backend.h"
#include "master_data_routes.h"
#include "screen_harness.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vpos::test {

// How long a step of a screen may take before a wait fails the test: a
// sign-in, a page and its first answers take a few hundred milliseconds
// alone, but many times that beside other tests under the sanitizers.
inline constexpr int kUiWaitMs = 15000;

// Runs the event loop until `done()` holds; after `ms` fails the running test
// naming `what` (and throws, which ends the test function).
void waitFor(const std::function<bool()>& done, const QString& what, int ms = kUiWaitMs);

class UiFixture {
public:
    // Whether the till knows its back end already (the fake back end) or
    // starts as a fresh installation.
    enum class Server { Configured, Unconfigured };

    explicit UiFixture(Server server = Server::Configured);
    ~UiFixture();
    UiFixture(const UiFixture&) = delete;
    UiFixture& operator=(const UiFixture&) = delete;

    // Records of the fake back end.
    static Json branch(const char* key, const char* name);
    static Json member(const char* id, const char* first, const char* last, std::optional<const char*> pin = std::nullopt,
                       const char* email = "");
    // The account that signs in ("anna" / "geheim") and the branches it is offered.
    void setUser(Json branches);
    // The staff of a branch (by key).
    void setStaff(const char* branchKey, Json staff);

    // The container and the till's window, shown at `size`; waits for its first page.
    VaskorinePosApp& start(QSize size = QSize(1280, 800));
    // Signs in with the account of setUser().
    void signIn();
    // Signs in and chooses branch and member; waits for the table map.
    void signInTo(const QString& branchId, const QString& staffId);

    state::ProviderContainer& container() const { return *m_container; }
    VaskorinePosApp& app() const { return *m_app; }
    ScreenHarness& harness() const { return *m_harness; }
    AppRouter* router() const;
    QString location() const;
    QWidget* page() const;

    // The widget of that name on the current page; a shown one before a hidden one.
    template <class T = QWidget>
    T* find(const QString& name) const
    {
        QWidget* p = page();
        if (!p)
            return nullptr;
        T* hidden = nullptr;
        for (T* w : p->findChildren<T*>(name)) {
            if (w->isVisible())
                return w;
            hidden = hidden ? hidden : w;
        }
        return hidden;
    }
    bool shown(const QString& name) const;
    // Waits until the named button is shown on the current page, then taps it.
    void tap(const QString& name);
    void waitForLocation(const QString& location, int ms = kUiWaitMs);
    void waitForShown(const QString& name, int ms = kUiWaitMs);

    // Light or dark, as the system would ask for it.
    void setDark(bool dark);
    // Log lines written since the fixture was made.
    const QStringList& logLines() const { return m_logLines; }

    TestPlatform platform;
    FakeBackend backend;
    // Providers replaced in the container that start() makes (a device's bridge).
    std::vector<state::Override> overrides;
    backend::MasterDataRoutes data;

private:
    bool anyLoadRunning() const;
    static void writeToConsole(const QString& line);

    QStringList m_logLines;
    std::unique_ptr<state::ProviderContainer> m_container;
    std::unique_ptr<VaskorinePosApp> m_app;
    std::unique_ptr<ScreenHarness> m_harness;
    std::vector<QString> m_staffBranches;
};

}  // namespace vpos::test
