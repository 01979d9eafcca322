/*
 * Sets up a till against the scripted back end, signs it in, and takes it down again in a fixed
 * order. A test first fills the back end with setUser() and setStaff(), then calls start() to
 * build container, app and harness, and then signIn() or signInTo(). The waiting helpers all end
 * in waitFor(), which fails the test with a description of what was missing. Server address,
 * theme, log sink and current container belong to the process, so the destructor resets them for
 * the next test.
 */
#include "ui/ui_fixture.h"

#include "await.h"
#include "core/auth/auth_provider.h"
#include "core/auth/user.h"
#include "core/config/api_config.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/providers/time_tracking_provider.h"
#include "core/utils/log.h"
#include "event_loop.h"
#include "shared/routing/route_table.h"
#include "shared/theme/app_theme.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

namespace vpos::test {

void waitFor(const std::function<bool()>& done, const QString& what, int ms)
{
    // Checked once up front, so a condition that already holds costs no turn of the event loop.
    if (done() || QTest::qWaitFor(done, ms))
        return;
    failWait(what, ms);
}

UiFixture::UiFixture(Server server)
{
    data.install(backend);
    installRouteTable();
    if (server == Server::Configured) {
        platform.preferences().setString(QStringLiteral("server_url"), backend.baseUrl());
        ApiConfig::setConfiguredAddress(backend.baseUrl());
    } else {
        ApiConfig::setConfiguredAddress(std::nullopt);
    }
    AppTheme::apply(*qApp, false);
    // The till's log is kept and written to the console only for a test
    // that failed (at the fixture's end), so that a failure stands near the
    // top of the output; VASKORINE_TEST_LOG=1 writes it as it comes.
    static const bool live = qEnvironmentVariableIntValue("VASKORINE_TEST_LOG") != 0;
    // The sink captures this fixture, so the destructor has to remove it before m_logLines goes.
    setLogSink([this](const QString& line) {
        m_logLines << line;
        if (live)
            writeToConsole(line);
    });
}

void UiFixture::writeToConsole(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

UiFixture::~UiFixture()
{
    // Loads still on their way would never land once the back end is gone.
    if (m_container && QTest::qWaitFor([this] { return !anyLoadRunning(); }, 5000) == false)
        QTest::qFail("loads of the test still ran when it ended", __FILE__, __LINE__);
    // Harness, window, container: each refers to the one after it, so they go in this order, and
    // the current pointer is cleared before the container is freed.
    m_harness.reset();
    m_app.reset();
    processEvents(0);
    // Requests the screens sent on their way out (a seat's presence withdrawn
    // when its order screen goes) end against the back end while it is still
    // there: one still on its way when the test's process ends would never end.
    if (!waitForRequestsToEnd())
        QTest::qFail("requests of the test were still on their way when it ended", __FILE__, __LINE__);
    state::ProviderContainer::setCurrent(nullptr);
    m_container.reset();
    setLogSink(nullptr);
    // With the variable set the lines were already written as they came, so they are not repeated
    // here.
    if (QTest::currentTestFailed() && qEnvironmentVariableIntValue("VASKORINE_TEST_LOG") == 0) {
        writeToConsole(QStringLiteral("---- the till's log during %1 (%2 lines) ----")
                           .arg(QString::fromLatin1(QTest::currentTestFunction()))
                           .arg(m_logLines.size()));
        for (const QString& line : std::as_const(m_logLines))
            writeToConsole(line);
        writeToConsole(QStringLiteral("---- end of the log ----"));
    }
    ApiConfig::setConfiguredAddress(std::nullopt);
    AppTheme::apply(*qApp, false);
}

bool UiFixture::anyLoadRunning() const
{
    // exists() is asked first, so that only providers the container already holds are read.
    auto loading = [this](const auto& provider) {
        return m_container->exists(provider) && m_container->read(provider).isLoading();
    };
    // Only branches announced through setStaff() are looked at. For "wien" the list holds
    // "/branch/wien": the staff provider is keyed by that whole id, the map provider by its
    // idKey().
    for (const QString& branch : m_staffBranches)
        if (loading(staffProvider(branch)) || loading(mapDataProvider(idKey(branch))))
            return true;
    if (loading(companySettingsProvider) || loading(posSettingsProvider))
        return true;
    // Time tracking keeps a loading flag of its own in its state, so it is asked through the
    // notifier.
    return m_container->exists(timeTrackingProvider) && m_container->notifier(timeTrackingProvider)->state().isLoading;
}

Json UiFixture::branch(const char* key, const char* name) { return {{"id", std::string("/branch/") + key}, {"name", name}}; }

Json UiFixture::member(const char* id, const char* first, const char* last, std::optional<const char*> pin, const char* email)
{
    Json m = {{"id", id}, {"firstName", first}, {"lastName", last}, {"emailAddress", email}};
    // Without a PIN the key is left out altogether instead of being sent as null.
    if (pin)
        m["posPin"] = *pin;
    return m;
}

void UiFixture::setUser(Json branches)
{
    // The branches travel inside the user of the login answer, so this belongs before signIn().
    Json user = {{"id", "/user/7"}, {"email", "anna@gasthaus.at"}, {"firstName", "Anna"}, {"lastName", "Berger"}, {"role", "waiter"}};
    user["branches"] = std::move(branches);
    backend.route("POST", "/api/pos/login", Response::json({{"user", user}}));
}

void UiFixture::setStaff(const char* branchKey, Json staff)
{
    const QString key = QString::fromLatin1(branchKey);
    backend.route("GET", "/api/pos/staff/" + key, Response::json({{"staff", std::move(staff)}}));
    // Remembered as a full id for anyLoadRunning(), while the route above uses the bare key.
    m_staffBranches.push_back(QStringLiteral("/branch/") + key);
}

VaskorinePosApp& UiFixture::start(QSize size)
{
    // The overrides are handed over here, so a test fills them in before start().
    m_container = std::make_unique<state::ProviderContainer>(overrides);
    state::ProviderContainer::setCurrent(m_container.get());
    m_app = std::make_unique<VaskorinePosApp>();
    m_harness = std::make_unique<ScreenHarness>(m_app.get(), size);
    waitFor([this] { return page() != nullptr; }, QStringLiteral("the first page"));
    return *m_app;
}

void UiFixture::signIn()
{
    waitForLocation(QStringLiteral("/login"));
    await(m_container->notifier(authStateProvider)->login(QStringLiteral("anna"), QStringLiteral("geheim")));
}

void UiFixture::signInTo(const QString& branchId, const QString& staffId)
{
    signIn();
    auto auth = m_container->notifier(authStateProvider);
    await(auth->selectBranch(branchId));
    await(auth->selectStaff(staffId));
    waitForLocation(QStringLiteral("/map/") + idKey(branchId));
}

AppRouter* UiFixture::router() const { return m_app ? m_app->router() : nullptr; }
QString UiFixture::location() const { return router() ? router()->location() : QString(); }
QWidget* UiFixture::page() const { return router() ? router()->currentPage() : nullptr; }

bool UiFixture::shown(const QString& name) const
{
    QWidget* w = find(name);
    return w && w->isVisible();
}

void UiFixture::tap(const QString& name)
{
    // This waits for any visible widget of that name; whether it is a button is checked
    // afterwards, without further waiting. Nor is it waited for that the button is enabled, so a
    // test whose button starts out disabled waits for that itself.
    waitForShown(name);
    auto* button = find<QAbstractButton>(name);
    if (!button)
        failWait(QStringLiteral("a button \"") + name + QStringLiteral("\""), 0);
    QTest::mouseClick(button, Qt::LeftButton);
}

void UiFixture::waitForLocation(const QString& location, int ms)
{
    // The text is put together before the wait begins, so "(at ...)" names where the till stood at
    // that moment, not where it ended up.
    waitFor([this, location] { return this->location() == location; },
            QStringLiteral("the location ") + location + QStringLiteral(" (at ") + this->location() + QLatin1Char(')'), ms);
}

void UiFixture::waitForShown(const QString& name, int ms)
{
    waitFor([this, name] { return shown(name); }, QStringLiteral("\"") + name + QStringLiteral("\" on screen"), ms);
}

void UiFixture::setDark(bool dark)
{
    // Both are set: the fake appearance, for code that asks the platform, and the theme, which is
    // applied to the running application at once.
    platform.appearance().dark = dark;
    AppTheme::apply(*qApp, dark);
}

}  // namespace vpos::test
