#include "app/startup.h"
#include "app/vaskorine_pos_app.h"
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/network/api_client.h"
#include "core/platform/heap.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/server_config_provider.h"
#include "shared/routing/app_router.h"
#include "shared/routing/route_table.h"
#include "core/routing/route_match.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "features/checkout/presentation/checkout_qr_screen.h"
#include "features/checkout/presentation/checkout_screen.h"
#include "features/map/presentation/table_map_screen.h"
#include "features/map/presentation/widgets/seat_tile_grid.h"
#include "features/order/presentation/order_screen.h"
#include "shared/screen/async_view.h"
#include "shared/widgets/app_icon.h"

#include "await.h"
#include "ui/ui_fixture.h"
#include "screen_harness.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QBackingStore>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {
Json userJson()
{
    return {{"id", "/user/7"}, {"email", "anna@gasthaus.at"}, {"firstName", "Anna"}, {"lastName", "Berger"}, {"role", "waiter"},
            {"branches", Json::array({{{"id", "/branch/wien"}, {"name", "Wien"}}})}};
}

// A page that asks the back end for something as soon as it is shown.
class PendingPage : public QWidget {
public:
    explicit PendingPage(bool* resumed) : m_resumed(resumed) { spawn(load(), "PendingPage"); }

private:
    QCoro::Task<> load()
    {
        const QPointer self(this);
        bool* resumed = m_resumed;
        auto client = std::make_shared<ApiClient>();
        co_await client->get(QStringLiteral("/api/pos/slow"));
        *resumed = true;
        if (!self)
            co_return;
        setObjectName(QStringLiteral("loaded"));
    }
    bool* m_resumed;
};

// What the window shows in its first painted frame: read at the first paint
// event, before anything else can change.
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(QWidget& window) : m_window(window) { qApp->installEventFilter(this); }
    ~FirstFrameProbe() override { qApp->removeEventFilter(this); }
    bool painted() const { return m_painted; }

    QString location;
    int mapFace = -1;  // the table map's async view, when the map is the page
    QStringList tables;
    QString staffInitials;
    QRect gridPlace;  // where the seat grid stood in the window
    int mapRenders = -1;  // how often the table map drew its map for it
    const uchar* storeBits = nullptr;  // the memory of the window's backing store

    static const uchar* backingStoreBits(QWidget& window)
    {
        QPaintDevice* device = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
        return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device)->constBits() : nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_painted || event->type() != QEvent::Paint || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != &m_window)
            return false;
        m_painted = true;
        AppRouter* router = AppRouter::of(m_window.findChild<RouterView*>());
        QWidget* page = router ? router->currentPage() : nullptr;
        location = router ? router->location() : QString();
        if (!page)
            return false;
        if (auto* view = page->findChild<AsyncView*>(QStringLiteral("mapView")))
            mapFace = int(view->face());
        if (auto* map = qobject_cast<TableMapScreen*>(page))
            mapRenders = map->renderCount();
        if (auto* grid = page->findChild<SeatTileGrid*>(); grid && grid->isVisible()) {
            for (const SeatTile& tile : grid->tiles())
                tables << tile.seatId;
            gridPlace = QRect(grid->mapTo(&m_window, QPoint(0, 0)), grid->size());
        }
        if (auto* chip = page->findChild<QAbstractButton*>(QStringLiteral("staffChip")))
            staffInitials = chip->text();
        storeBits = backingStoreBits(m_window);
        return false;
    }

private:
    QWidget& m_window;
    bool m_painted = false;
};
}  // namespace

class AppShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { f = std::make_unique<UiFixture>(UiFixture::Server::Unconfigured); }
    void cleanup() { f.reset(); }

    void signInStepsRebuildTheRouter()
    {
        f->backend.route("POST", "/api/pos/login", Response::json({{"user", userJson()}}));
        prefs().setString("server_url", f->backend.baseUrl());
        ApiConfig::setConfiguredAddress(f->backend.baseUrl());
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        ScreenHarness h(&app);
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/login"));
        QPointer<QWidget> loginPage = app.router()->currentPage();

        auto auth = c.notifier(authStateProvider);
        await(auth->login(QStringLiteral("anna"), QStringLiteral("x")));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/select-branch"));
        processEvents(20);
        QVERIFY(!loginPage);  // the old pages went with the old router

        await(auth->selectBranch(QStringLiteral("/branch/wien")));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/select-staff"));
        await(auth->selectStaff(QStringLiteral("/staff/3")));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/map/wien"));
        QCOMPARE(app.router()->currentPage()->objectName(), QStringLiteral("TableMapScreen"));
        await(auth->clearStaffSelection());
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/select-staff"));
        await(auth->logout());
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/login"));
        QTRY_VERIFY(!(c.exists(companySettingsProvider) && c.read(companySettingsProvider).isLoading()));
    }

    void pagesThrownAwayWithARequestPendingAreSafe()
    {
        Response slow = Response::json({{"ok", true}});
        slow.delayMs = 200;
        f->backend.route("GET", "/api/pos/slow", slow);
        ApiConfig::setConfiguredAddress(f->backend.baseUrl());
        bool resumed = false;
        AppRouter::setScreenFactories({{QStringLiteral("login"), [&](const RouteMatch&, QWidget*) -> QWidget* { return new PendingPage(&resumed); }}});
        prefs().setString("server_url", f->backend.baseUrl());
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        {
            VaskorinePosApp app;
            ScreenHarness h(&app);
            QTRY_COMPARE(app.router()->location(), QStringLiteral("/login"));
            QTRY_VERIFY(!f->backend.requests().empty());
            // a new server state builds a new router: the login page with its request goes
            await(c.notifier(serverConfigProvider)->clearServerUrl());
            QTRY_COMPARE(app.router()->location(), QStringLiteral("/server-setup"));
            processEvents(20);
        }
        QTRY_VERIFY(resumed);
        processEvents(20);
        installRouteTable();
    }

    // A user signed in with branch and staff chosen: the router opens the map.
    static GuardInput signedInAtWien()
    {
        GuardInput full;
        full.serverConfigured = true;
        full.auth = AuthState{User::fromJson(json::Value::fromObject(userJson())), QStringLiteral("/branch/wien"),
                              QStringLiteral("/staff/3"), false, std::nullopt};
        return full;
    }

    void routeArgumentsReachTheScreens()
    {
        // The checkout and the order screen start reading their cart as they open.
        ApiConfig::setConfiguredAddress(f->backend.baseUrl());
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        AppRouter router(signedInAtWien());
        QWidget host;
        router.view()->setParent(&host);
        ScreenHarness h(&host, QSize(1024, 700));
        router.start();
        QCOMPARE(router.location(), QStringLiteral("/map/wien"));

        router.go(QStringLiteral("/checkout/b1/u1/sec1/s1?split=TRUE"));
        auto* checkout = qobject_cast<CheckoutScreen*>(router.currentPage());
        QVERIFY(checkout);
        QCOMPARE(checkout->seatId(), QStringLiteral("s1"));
        QVERIFY(!checkout->split());
        router.go(QStringLiteral("/checkout/b1/u1/sec1/s1?split=true"));
        QVERIFY(qobject_cast<CheckoutScreen*>(router.currentPage())->split());

        router.go(QStringLiteral("/checkout/qr?invoice=R-1&amount=abc"));
        auto* qr = qobject_cast<CheckoutQrScreen*>(router.currentPage());
        QCOMPARE(qr->invoice(), QStringLiteral("R-1"));
        QCOMPARE(qr->branchId(), QString());
        QCOMPARE(qr->hash(), QString());
        QCOMPARE(qr->amount(), 0.0);
        processEvents(20);  // the checkout's reads end with their screens

        router.go(QStringLiteral("/order/b1/s1"));
        QPointer<QWidget> first = router.currentPage();
        router.go(QStringLiteral("/order/b1/s1"));
        QCOMPARE(router.currentPage(), first.data());  // same page key: same page
        router.go(QStringLiteral("/order/b1/s1?refresh=123"));
        processEvents(400);
        QVERIFY(router.currentPage() != first.data());
        QVERIFY(!first);  // a fresh order screen
        QCOMPARE(qobject_cast<OrderScreen*>(router.currentPage())->seatId(), QStringLiteral("s1"));

        router.push(QStringLiteral("/orders/wien"));
        QCOMPARE(router.depth(), 2);
        QVERIFY(router.canPop());
        router.pop();
        QCOMPARE(router.location(), QStringLiteral("/order/b1/s1?refresh=123"));

        router.go(QStringLiteral("/map"));
        QCOMPARE(router.currentPage()->objectName(), QStringLiteral("navigationErrorPage"));
        h.save(QStringLiteral("navigation_error"));
    }

    // A page that goes leaves freed heap behind: once no page has gone for a
    // second, the till hands it back to the system, once for a burst of pages.
    void droppedPagesHandTheHeapBackWhenQuiet()
    {
        // The table map's answers (read on a worker, which asks for a release
        // of its own) stay away here: only the pages count.
        f->backend.route("GET", "/api/pos/map-data", Response::error(503, QStringLiteral("gewartet")));
        ApiConfig::setConfiguredAddress(f->backend.baseUrl());
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        AppRouter router(signedInAtWien());
        QWidget host;
        router.view()->setParent(&host);
        ScreenHarness h(&host, QSize(1024, 700));
        router.start();
        processEvents();
        const int before = platform::heapReleases();
        f->platform.clock().advance(std::chrono::seconds(5));
        QCOMPARE(platform::heapReleases(), before);  // nothing went: nothing to hand back

        router.push(QStringLiteral("/orders/wien"));
        router.pop();
        processEvents();
        f->platform.clock().advance(std::chrono::milliseconds(600));
        router.push(QStringLiteral("/orders/wien"));
        router.pop();
        processEvents();
        f->platform.clock().advance(std::chrono::milliseconds(600));
        QCOMPARE(platform::heapReleases(), before);  // the second page went 600 ms ago
        f->platform.clock().advance(std::chrono::milliseconds(500));
        QCOMPARE(platform::heapReleases(), before + 1);
        f->platform.clock().advance(std::chrono::seconds(5));
        QCOMPARE(platform::heapReleases(), before + 1);
    }

    // The window icon comes in the sizes window systems ask for, each a
    // picture of its own (scaled at build time): none is scaled up or down
    // from the large picture while the till starts. A size between two
    // pictures comes from the next larger one.
    void theWindowIconHasEverySizeReadyMade()
    {
        const QIcon icon = AppIcon::windowIcon();
        QCOMPARE(icon.pixmap(QSize(40, 40)).size(), QSize(40, 40));
        QCOMPARE(icon.pixmap(QSize(512, 512)).size(), QSize(256, 256));
        for (int side : {16, 24, 32, 48, 64, 128, 256}) {
            QVERIFY2(icon.availableSizes().contains(QSize(side, side)), qPrintable(QString::number(side)));
            const QImage image(QStringLiteral(":/window-icon/vaskorine-icon-%1.png").arg(side));
            QCOMPARE(image.size(), QSize(side, side));
            QCOMPARE(icon.pixmap(QSize(side, side)).size(), QSize(side, side));
        }
        // The picture is the icon's: not blank in the middle.
        const QImage mid(QStringLiteral(":/window-icon/vaskorine-icon-64.png"));
        QVERIFY(qAlpha(mid.pixel(32, 32)) > 0);
    }

    // The icon for a tile is taken from the smallest picture that covers it;
    // only sizes beyond the ready-made ones decode the full picture.
    void theIconComesFromTheSmallestPictureThatCoversIt()
    {
        const std::pair<int, int> cases[] = {{1, 16}, {60, 64}, {64, 64}, {65, 128}, {120, 128}, {256, 256}, {257, 512}};
        for (const auto& [side, picture] : cases)
            QCOMPARE(AppIcon::picture(side).width(), picture);
        const QPixmap tile = AppIcon::pixmap(60, 2.0);
        QCOMPARE(tile.size(), QSize(120, 120));
        QCOMPARE(tile.devicePixelRatio(), 2.0);
    }

    // Every route of the table has exactly one page, from one feature.
    void everyRouteHasOnePage()
    {
        QStringList pages;
        for (const RoutePage& page : allRoutePages())
            pages << QString::fromLatin1(page.name);
        QStringList routes;
        for (const RouteSpec& route : routeTable())
            routes << route.name;
        pages.sort();
        routes.sort();
        QCOMPARE(pages, routes);
    }

    // After a change of the sign-in the old router is replaced: what its
    // pages still ask of it (a coroutine that resumes late) does nothing.
    void aReplacedRouterDoesNothing()
    {
        f->backend.route("POST", "/api/pos/login", Response::json({{"user", userJson()}}));
        prefs().setString("server_url", f->backend.baseUrl());
        ApiConfig::setConfiguredAddress(f->backend.baseUrl());
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        ScreenHarness h(&app);
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/login"));
        const std::shared_ptr<AppRouter> old = c.read(appRouterProvider);
        await(c.notifier(authStateProvider)->login(QStringLiteral("anna"), QStringLiteral("x")));
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/select-branch"));
        QVERIFY(app.router() != old.get());
        QVERIFY(old->isRetired());

        QStringList lines;
        setLogSink([&](const QString& l) { lines << l; });
        old->go(QStringLiteral("/settings"));
        old->push(QStringLiteral("/orders/wien"));
        old->pop();
        setLogSink(nullptr);
        QCOMPARE(lines, QStringList());
        QCOMPARE(old->location(), QStringLiteral("/login"));
        QCOMPARE(app.router()->location(), QStringLiteral("/select-branch"));
        QTRY_VERIFY(!(c.exists(companySettingsProvider) && c.read(companySettingsProvider).isLoading()));
    }

    // At start the window waits for the stored sign-in and for the data of
    // the first page: the first frame it paints is the table map of the
    // restored session with its tables, never the login or a loading face for
    // a moment. A restore or a map that takes too long shows the window after
    // the limit, with what there is by then.
    void theFirstFrameIsTheCompleteSettledPage_data()
    {
        QTest::addColumn<bool>("signInInTime");
        QTest::addColumn<bool>("mapInTime");
        QTest::addColumn<int>("staffDelayMs");
        QTest::addColumn<QString>("firstLocation");
        QTest::addColumn<int>("firstFace");
        const int content = int(AsyncView::Face::Content);
        QTest::newRow("restored in time") << true << true << 0 << "/map/wien" << content;
        QTest::newRow("member after the map") << true << true << 600 << "/map/wien" << content;
        QTest::newRow("map too slow") << true << false << 0 << "/map/wien" << int(AsyncView::Face::Loading);
        QTest::newRow("restore too slow") << false << true << 0 << "/login" << -1;
    }
    void theFirstFrameIsTheCompleteSettledPage()
    {
        QFETCH(bool, signInInTime);
        QFETCH(bool, mapInTime);
        QFETCH(int, staffDelayMs);
        QFETCH(QString, firstLocation);
        QFETCH(int, firstFace);
        Response me = Response::json({{"user", userJson()}});
        me.delayMs = signInInTime ? 300 : 1000;
        f->backend.route("GET", "/api/pos/me", me);
        f->setStaff("wien", Json::array({UiFixture::member("/staff/3", "Max", "Mustermann")}));
        Response staff = Response::json({{"staff", Json::array({UiFixture::member("/staff/3", "Max", "Mustermann")})}});
        staff.delayMs = staffDelayMs;
        f->backend.route("GET", "/api/pos/staff/wien", staff);
        f->data.posSettings["wien"] = Json{{"id", "/pos-settings/wien"}, {"branchId", "/branch/wien"}};
        // The map (and the member's name) come after the sign-in has settled
        // and its page is built.
        Response map = Response::json(
            {{"branch", {{"id", "/branch/wien"}, {"name", "Wien"}}},
             {"sections", Json::array({{{"id", "/section/stube"}, {"name", "Stube"}}})},
             {"seats", Json::array({{{"id", "/seat/t1"}, {"name", "T1"}, {"section", "/section/stube"}}})},
             {"carts", Json::array()}});
        map.delayMs = mapInTime ? 200 : 2500;
        f->backend.route("GET", "/api/pos/map-data", map);
        auto& p = prefs();
        p.setString("server_url", f->backend.baseUrl());
        p.setString("auth_token", "/user/7");
        p.setString("user_data", QString::fromStdString(userJson().dump()));
        p.setString("selected_branch", "/branch/wien");
        p.setString("selected_staff", "/staff/3");
        ApiConfig::setConfiguredAddress(f->backend.baseUrl());
        // Counts the login pages built: while the window waits for the
        // stored sign-in, no page is built for nobody to see.
        int loginPages = 0;
        QHash<QString, AppRouter::ScreenFactory> factories;
        for (RoutePage& page : allRoutePages()) {
            auto factory = std::move(page.factory);
            if (QLatin1String(page.name) == QLatin1String(routes::names::login))
                factory = [&loginPages, inner = std::move(factory)](const RouteMatch& m, QWidget* parent) { ++loginPages; return inner(m, parent); };
            factories.insert(QString::fromLatin1(page.name), std::move(factory));
        }
        AppRouter::setScreenFactories(std::move(factories));
        state::ProviderContainer c;
        state::ScopedContainer scope(c);
        VaskorinePosApp app;
        app.resize(1280, 800);
        const FirstFrameProbe firstFrame(app);
        app.showWhenReady(std::chrono::milliseconds(1500));
        // The backing store is made while the window waits, and the first
        // frame is drawn into that memory.
        const uchar* preparedStore = FirstFrameProbe::backingStoreBits(app);
        QVERIFY(preparedStore);
        QCOMPARE(loginPages, 0);
        QVERIFY(!app.isVisible());
        if (!signInInTime) {
            f->platform.clock().advance(std::chrono::milliseconds(1500));
            QVERIFY(app.isVisible());
            QCOMPARE(app.router()->location(), QStringLiteral("/login"));  // the sign-in still loads
        }
        if (!mapInTime) {
            waitFor([&] { return !f->backend.requestsTo(QStringLiteral("/api/pos/map-data")).empty(); },
                    QStringLiteral("the table map's request"));
            processEvents(20);
            QVERIFY(!app.isVisible());  // waits for the map
            // ... and leaves laying the page out until its answers are in.
            QVERIFY(app.router()->currentPage()->layout()->geometry().isEmpty());
            f->platform.clock().advance(std::chrono::milliseconds(1500));
        }
        waitFor([&] { return firstFrame.painted(); }, QStringLiteral("the first frame"));
        QCOMPARE(firstFrame.storeBits, preparedStore);
        QCOMPARE(firstFrame.location, firstLocation);
        QCOMPARE(firstFrame.mapFace, firstFace);
        if (signInInTime && mapInTime) {
            QCOMPARE(firstFrame.tables, QStringList{QStringLiteral("/seat/t1")});
            QCOMPARE(firstFrame.staffInitials, QStringLiteral("MM"));
            // The map that came while the window was hidden is drawn once,
            // when the window shows and lays it out, not first for a width
            // it never has.
            QCOMPARE(firstFrame.mapRenders, 1);
            // Laid out as it stays: the first frame is not followed by one
            // that moves the page into place.
            processEvents(50);
            auto* grid = app.router()->currentPage()->findChild<SeatTileGrid*>();
            QVERIFY(grid);
            QCOMPARE(firstFrame.gridPlace, QRect(grid->mapTo(&app, QPoint(0, 0)), grid->size()));
        }
        QTRY_COMPARE(app.router()->location(), QStringLiteral("/map/wien"));
        QCOMPARE(loginPages, signInInTime ? 0 : 1);
        auto* mapView = app.router()->currentPage()->findChild<AsyncView*>(QStringLiteral("mapView"));
        QVERIFY(mapView);
        QTRY_COMPARE_WITH_TIMEOUT(mapView->face(), AsyncView::Face::Content, 5000);
        // The map asked for as the screen was built, once.
        QCOMPARE(f->backend.requestsTo(QStringLiteral("/api/pos/map-data")).size(), size_t(1));
        QTRY_VERIFY(!(c.exists(companySettingsProvider) && c.read(companySettingsProvider).isLoading()));
        installRouteTable();
    }

    void startUpWithUnreadablePreferencesOpensServerSetup()
    {
        QStringList lines;
        setLogSink([&](const QString& l) { lines << l; });
        Startup s = startUp(QStringLiteral("Einstellungsdatei ist beschädigt"));
        setLogSink(nullptr);
        QVERIFY(!s.failed);
        QVERIFY(!ApiConfig::configuredAddress());
        QVERIFY(lines.contains(QStringLiteral("[Main] Server config error (using defaults): Einstellungsdatei ist beschädigt")));
        auto* app = qobject_cast<VaskorinePosApp*>(s.window.get());
        QVERIFY(app);
        ScreenHarness h(app);
        QTRY_COMPARE(app->router()->location(), QStringLiteral("/server-setup"));
        s.window.reset();
        state::ProviderContainer::setCurrent(nullptr);
    }

    void startUpReadsTheStoredAddress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("line");
        // An address on this machine where nothing listens: the login page's
        // request for the company settings fails at once instead of going out.
        const QString address = closedPortAddress();
        QTest::newRow("address") << address << QStringLiteral("[Main] Server URL loaded: ") + address;
        QTest::newRow("empty") << "" << "[Main] No server URL configured";
    }
    void startUpReadsTheStoredAddress()
    {
        QFETCH(QString, stored);
        QFETCH(QString, line);
        prefs().setString("server_url", stored);
        QStringList lines;
        setLogSink([&](const QString& l) { lines << l; });
        Startup s = startUp(QString());
        setLogSink(nullptr);
        QVERIFY(lines.contains(line));
        QCOMPARE(ApiConfig::configuredAddress().value_or(QString()), stored);
        // A load still on its way when the window goes would never finish.
        auto loadingCompany = [] {
            return state::container().exists(companySettingsProvider) &&
                   state::container().read(companySettingsProvider).isLoading();
        };
        QTRY_VERIFY(!loadingCompany());
        s.window.reset();
        state::ProviderContainer::setCurrent(nullptr);
    }

    void failurePageShowsTheError()
    {
        std::unique_ptr<QWidget> page(makeStartupFailurePage(QStringLiteral("Kein Speicher")));
        ScreenHarness h(page.get(), QSize(800, 600));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("startupErrorText"))->text(), QStringLiteral("Kein Speicher"));
        h.save(QStringLiteral("startup_failure"));
    }

private:
    platform::MemoryPreferences& prefs() { return f->platform.preferences(); }
    std::unique_ptr<UiFixture> f;
};

VPOS_TEST_MAIN(AppShellTest)
#include "test_app_shell.moc"
