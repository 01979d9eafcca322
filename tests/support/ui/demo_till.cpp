/*
 * Runs the complete till against a demo back end and drives it as a user would, by location, tap
 * and label text. startDemoBackend() has to come first, since it sets the server address and the
 * routes the window relies on; the constructor then builds container, app and harness and returns
 * at the login. Waits go through waitFor(), which keeps the event loop running until a condition
 * holds or kWaitMs is over.
 */
#include "ui/demo_till.h"

#include "await.h"
#include "core/auth/auth_provider.h"
#include "core/auth/user.h"
#include "core/config/api_config.h"
#include "event_loop.h"
#include "fake_backend.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "core/routing/routes.h"
#include "ui/ui_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace vpos::test {

std::unique_ptr<demo::DemoBackend> startDemoBackend(TestPlatform& platform, demo::DemoOptions options)
{
    auto demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1(), std::move(options));
    if (!demo->listen())
        failWait(QStringLiteral("a free port for the demo back end"), 0);
    platform.preferences().setString(QStringLiteral("server_url"), demo->baseUrl());
    ApiConfig::setConfiguredAddress(demo->baseUrl());
    installRouteTable();
    return demo;
}

DemoTill::DemoTill(QSize size) : m_container(std::make_unique<state::ProviderContainer>())
{
    state::ProviderContainer::setCurrent(m_container.get());
    m_app = std::make_unique<VaskorinePosApp>();
    m_harness = std::make_unique<ScreenHarness>(m_app.get(), size);
    waitForLocation(QStringLiteral("/login"));
}

DemoTill::~DemoTill()
{
    // The harness holds a plain pointer to the window, so it goes before the window does.
    m_harness.reset();
    m_app.reset();
    processEvents(50);
    // Work the till runs on its own (a QR order marked printed when the map
    // comes back) may still be talking to the demo back end: it ends while the
    // back end is there, or its coroutine would wait for ever.
    if (!waitForRequestsToEnd())
        QTest::qFail("requests of the till were still on their way when it ended", __FILE__, __LINE__);
    // Cleared before the container is destroyed, so that the current pointer never refers to a
    // dead one.
    state::ProviderContainer::setCurrent(nullptr);
    m_container.reset();
}

void DemoTill::signIn(const QString& branchId, const QString& staffId)
{
    auto auth = m_container->notifier(authStateProvider);
    // Each step is awaited before the next, as the branch belongs to the signed-in user and the
    // staff member to the branch.
    await(auth->login(QStringLiteral("demo"), QStringLiteral("demo1234")));
    await(auth->selectBranch(branchId));
    await(auth->selectStaff(staffId));
    waitForLocation(QStringLiteral("/map/") + idKey(branchId));
}

AppRouter* DemoTill::router() const { return m_app ? m_app->router() : nullptr; }
QString DemoTill::location() const { return router() ? router()->location() : QString(); }
QWidget* DemoTill::page() const { return router() ? router()->currentPage() : nullptr; }

void DemoTill::waitForLocation(const QString& location) const
{
    // The parameter hides the method of the same name, hence this->location().
    waitFor([&] { return this->location() == location; }, QStringLiteral("the till at ") + location, kWaitMs);
}

void DemoTill::tap(const QString& name) const
{
    // The button is looked up anew on each round, so one that a rebuilt page replaces meanwhile is
    // still found.
    waitFor([&] { return shown<QAbstractButton>(name) && shown<QAbstractButton>(name)->isEnabled(); },
            QStringLiteral("\"") + name + QStringLiteral("\" to tap"), kWaitMs);
    QTest::mouseClick(shown<QAbstractButton>(name), Qt::LeftButton);
}

QString DemoTill::text(const QString& name) const
{
    auto* label = shown<QLabel>(name);
    return label ? label->text() : QString();
}

void DemoTill::openWienCheckout(TestPlatform& platform, const QString& seatId, const std::function<bool()>& ready,
                                const QString& what) const
{
    using namespace std::chrono_literals;
    router()->go(routes::checkout(QStringLiteral("wien"), QStringLiteral("user"), QStringLiteral("stube"), seatId));
    waitFor([&] {
        // The condition itself moves the fake clock, 150 ms a round and only while a timer is
        // active: a timer due in 400 ms is reached on the third round (450 ms).
        if (platform.clock().activeTimerCount() > 0)
            platform.clock().advance(150ms);
        return ready();
    }, what, kWaitMs);
}

}  // namespace vpos::test
