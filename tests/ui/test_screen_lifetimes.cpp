/*
 * Runs the till's real screens against a fake back end and destroys a page or dialog while
 * something it started is still open, then checks the log for failures. A table of cases supplies
 * the rows of one data-driven test, which takes a row through fixed steps: prepare the back end,
 * start the window, trigger the request, wait until the back end has seen it, remove the widget
 * and outwait the delayed answer. The steps share one fixture per row, and routes must be set
 * before the action that calls them.
 */
#include "core/auth/auth_provider.h"
#include "core/providers/company_settings_provider.h"
#include "features/settings/widgets/change_server_dialog.h"
#include "core/routing/routes.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/pin_dialog.h"
#include "shared/widgets/pos_sidebar_drawer.h"
#include "shared/widgets/side_drawer.h"

#include "ui/ui_fixture.h"
#include "test_main.h"

#include "core/config/api_config.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <functional>

using namespace vpos;
using namespace vpos::test;

namespace {

// Long enough for the widget to be deleted before the answer comes. The test's final wait is
// derived from this value, so the two move together.
constexpr int kSlowMs = 300;

// Takes the response by value and hands the changed copy back, so it can wrap a response right
// inside a route call.
Response slow(Response r)
{
    r.delayMs = kSlowMs;
    return r;
}

QByteArray tinyPng()
{
    // Encodes a real picture in memory, so that the image request ends in bytes that can be
    // decoded and not in a decoding failure, which would be a different path from the one under
    // test.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// One request of a real screen: how to get there, what starts the request
// (the path it goes to), and what goes away while it is pending.
struct Case {
    const char* name;
    // Empty when the case holds back no request; the test then skips its wait and goes straight to
    // takeAway.
    QString pending;                            // the path of the request that is held back
    std::function<void(UiFixture&)> prepare;    // before the window starts
    std::function<void(UiFixture&)> start;      // the window is up: start the request
    std::function<void(UiFixture&)> takeAway;   // while it is pending
};

// Deletes at once and not with deleteLater, so the page is already gone when control returns to
// the event loop and the answer can only arrive after it.
void deletePage(UiFixture& f) { delete f.page(); }

void openDrawer(UiFixture& f)
{
    // The drawer is built on the current page. The lambda makes its content for Wien, the branch
    // that the drawer cases sign in to.
    auto* drawer = new SideDrawer(f.page(), [](QWidget* panel) { return new PosSidebarDrawer(QStringLiteral("wien"), panel); });
    drawer->openDrawer();
    // Lets the event loop run for a while after opening, so that the tiles can be visible when
    // tapInDrawer looks for them.
    processEvents(250);
}

void tapInDrawer(UiFixture& f, const char* name)
{
    // Several buttons may carry the same object name, so hidden ones are passed over and the last
    // visible one wins. With none visible the pointer stays null and QVERIFY2 leaves this helper
    // before the click.
    QAbstractButton* tile = nullptr;
    for (auto* b : f.app().findChildren<QAbstractButton*>(QString::fromLatin1(name)))
        if (b->isVisible())
            tile = b;
    QVERIFY2(tile, name);
    QTest::mouseClick(tile, Qt::LeftButton);
}

void useHero(UiFixture& f)
{
    // The data describes a company with a hero image, while the route below holds back the
    // picture's bytes only. The JSON that names the picture is not delayed here, so the page gets
    // as far as asking for it.
    f.data.companySettings = Json{{"id", "/company/1"}, {"companyName", "Gasthaus Adler"}};
    f.data.heroImage = Json{{"heroImageUrl", "/uploads/hero.png"}, {"headerResourceId", nullptr}};
    f.data.heroImageBytes = tinyPng();
    f.backend.route("GET", "/api/pos/hero-image/image", slow(Response::text(tinyPng(), 200, "image/png")));
}

// Wien's till settings, so that the table map's header loads them without a failure.
void tillSettings(UiFixture& f)
{
    f.data.posSettings["wien"] = Json{{"id", "/pos-settings/wien"}, {"branchId", "/branch/wien"}, {"monitorEnabled", false}};
}

// A branch with one section and one table.
Json tableMap()
{
    // The ids tie the parts together: the seat's section is the id of the one section, and
    // monitorMap puts its cart on the seat's id. Change one and the others must follow.
    return Json{{"branch", {{"id", "/branch/wien"}, {"name", "Wien"}}},
                {"sections", Json::array({{{"id", "/section/stube"}, {"name", "Stube"}}})},
                {"seats", Json::array({{{"id", "/seat/t1"}, {"name", "T1"}, {"section", "/section/stube"}}})},
                {"carts", Json::array()}};
}

// Wien's tables and till settings: the table map and its header load
// without a failure (a failure's line would land in the checked window when
// it comes late).
void wienTableMap(UiFixture& f)
{
    f.data.mapData["wien"] = tableMap();
    tillSettings(f);
}

// The table with an order the kitchen has not made yet.
Json monitorMap()
{
    // Starts from a fresh copy of the plain map and replaces only its empty carts. The cart id
    // /cart/t1 is also part of the button name that the completion case taps.
    Json map = tableMap();
    map["carts"] = Json::array({{{"id", "/cart/t1"}, {"seatId", "/seat/t1"}, {"createdAt", "2026-03-14T11:50:00.000Z"},
                                 {"updatedAt", "2026-03-14T11:50:00.000Z"}, {"status", "checkout"},
                                 {"items", Json::array({{{"productId", "/product/gulasch"}, {"productName", "Gulasch"},
                                                         {"quantity", 1}, {"price", 12.5}, {"tax", 10}}})}}});
    return map;
}

// Two branches: no branch is chosen by itself behind the test's back.
void signedInWithTwoBranches(UiFixture& f)
{
    f.setUser(Json::array({UiFixture::branch("wien", "Wien"), UiFixture::branch("graz", "Graz")}));
}

// Wien's staff, till settings and table map: the map behind the settings
// loads without a failure.
void signedInOnTheMap(UiFixture& f)
{
    // Sets no user: the caller must do that as well, before the window starts.
    f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
    tillSettings(f);
    f.data.mapData["wien"] = tableMap();
}

// Signed in, the table map loaded, then the settings pushed over it.
void openSettings(UiFixture& f)
{
    // The order matters: sign in, see the map's request reach the back end, give its quick answer
    // 100 ms to be handled, and only then push the settings. Otherwise the map's own loading would
    // run into the part of the test that is checked.
    f.signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
    waitFor([&] { return !f.backend.requestsTo(QStringLiteral("/api/pos/map-data")).empty(); },
            QStringLiteral("the table map's request"));
    processEvents(100);
    f.router()->push(routes::settings());
    f.waitForLocation(QStringLiteral("/settings"));
}

const std::vector<Case>& cases()
{
    // Built once, on the first call, and then shared by the row list and the test, so an index
    // means the same case in both. The lambdas capture nothing and work only on the fixture passed
    // in, which is a new one for each row.
    static const std::vector<Case> all{
        {"login: hero image", QStringLiteral("/api/pos/hero-image/image"), useHero, [](UiFixture&) {}, deletePage},
        {"server set-up: address check", QStringLiteral("/api/health"),
         [](UiFixture& f) {
             // Both the stored address and the configured one have to go, so that the till starts
             // on the server set-up page and not on the login.
             f.platform.preferences().remove(QStringLiteral("server_url"));
             ApiConfig::setConfiguredAddress(std::nullopt);
             f.backend.route("GET", "/api/health", slow(Response::json({{"status", "ok"}})), true);
         },
         [](UiFixture& f) {
             // The field exists only once the set-up page is up. The fake back end's own address
             // is typed in, so the check that the button starts ends at the delayed health route.
             f.waitForLocation(QStringLiteral("/server-setup"));
             auto* field = f.find<MaterialTextField>(QStringLiteral("tenantField"));
             field->lineEdit()->setFocus();
             QTest::keyClicks(field->lineEdit(), f.backend.baseUrl());
             f.tap(QStringLiteral("connectButton"));
         },
         deletePage},
        {"branch page: hero image", QStringLiteral("/api/pos/hero-image/image"),
         [](UiFixture& f) {
             useHero(f);
             f.setUser(Json::array({UiFixture::branch("wien", "Wien"), UiFixture::branch("graz", "Graz")}));
         },
         [](UiFixture& f) {
             // With two branches the sign-in stops at the branch page, which then asks for the
             // hero image.
             f.signIn();
             f.waitForLocation(QStringLiteral("/select-branch"));
         },
         deletePage},
        {"staff page: staff list", QStringLiteral("/api/pos/staff/wien"),
         [](UiFixture& f) {
             // A single branch is chosen by itself, so the sign-in leads directly to the staff
             // page.
             f.setUser(Json::array({UiFixture::branch("wien", "Wien")}));
             f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
             // The same member as in the line above, but on an explicit route, since the delay
             // belongs to a response.
             f.backend.route("GET", "/api/pos/staff/wien",
                             slow(Response::json({{"staff", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")})}})));
         },
         [](UiFixture& f) {
             f.signIn();
             f.waitForLocation(QStringLiteral("/select-staff"));
         },
         deletePage},
        {"staff page: PIN dialog", QString(),
         [](UiFixture& f) {
             // Anna's PIN here is the one typed in takeAway, so the dialog gets a full, matching
             // entry and its success path runs without the page.
             f.setUser(Json::array({UiFixture::branch("wien", "Wien")}));
             f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger", "1234")}));
         },
         [](UiFixture& f) {
             f.signIn();
             f.tap(QStringLiteral("staff-/staff/1"));
             // The dialog opens some time after the tap, so this polls for it. Without the wait
             // the page could be deleted before there was a dialog to outlive it.
             QTRY_VERIFY(OverlayDialog::topmost(&f.app()));
         },
         [](UiFixture& f) {
             delete f.page();
             // the PIN is typed on the dialog that outlived its page
             auto* pin = qobject_cast<PinDialog*>(OverlayDialog::topmost(&f.app()));
             // Looked up from the application window after the page is deleted. The cast gives
             // null when no dialog is left or another kind is on top, and the check stops before
             // the digits.
             QVERIFY(pin);
             for (const char* digit : {"1", "2", "3", "4"})
                 pin->addDigit(QString::fromLatin1(digit));
         }},
        {"settings: the branch's printer", QStringLiteral("/api/pos/branch/wien"),
         [](UiFixture& f) {
             f.setUser(Json::array({UiFixture::branch("wien", "Wien")}));
             signedInOnTheMap(f);
             // Only the branch's own request is slow; the map under the settings still answers at
             // once from the fixture's data.
             f.backend.route("GET", "/api/pos/branch/wien", slow(Response::json({{"name", "Wien"}})));
         },
         [](UiFixture& f) {
             openSettings(f);
         },
         deletePage},
        {"settings: the terminals' settings", QStringLiteral("/api/zvt/settings"),
         [](UiFixture& f) {
             f.setUser(Json::array({UiFixture::branch("wien", "Wien")}));
             signedInOnTheMap(f);
             f.backend.route("GET", "/api/zvt/settings", slow(Response::json({{"isActive", true}, {"host", "10.0.0.9"}, {"port", 20007}})));
         },
         [](UiFixture& f) {
             openSettings(f);
             // This tab has to be opened before the terminals' settings are awaited; opening the
             // settings page alone is not the trigger here.
             f.tap(QStringLiteral("settingsTab-Zahlungen"));
         },
         deletePage},
        {"drawer: clock-in", QStringLiteral("/api/pos/time-tracking/clock-in"),
         [](UiFixture& f) {
             signedInWithTwoBranches(f);
             f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
             wienTableMap(f);
             f.backend.route("POST", "/api/pos/time-tracking/clock-in",
                             slow(Response::json({{"success", true}, {"timeEntryId", "/time-entry/1"}})));
         },
         [](UiFixture& f) {
             // The drawer sits on the page that the sign-in leads to, so it can be opened only
             // after signInTo.
             f.signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
             openDrawer(f);
             tapInDrawer(f, "drawerClock");
         },
         deletePage},
        {"drawer: administration waits for the company settings", QStringLiteral("/api/pos/company-settings"),
         [](UiFixture& f) {
             signedInWithTwoBranches(f);
             f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
             wienTableMap(f);
             // The first load has to fail: with settings already loaded, the administration tile
             // would have nothing to wait for.
             f.backend.route("GET", "/api/pos/company-settings", Response::error(500, QStringLiteral("weg")));
         },
         [](UiFixture& f) {
             f.signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
             // Waits for the failure before the route is changed. If the good answer were set too
             // early, the first load could take it and the tap would start no second one. It also
             // puts the failed load ahead of the point from which the log is checked.
             QTRY_VERIFY(f.container().read(companySettingsProvider).hasError());
             f.backend.route("GET", "/api/pos/company-settings", slow(Response::json({{"id", "/company/1"}, {"posAdminPin", "1"}})));
             openDrawer(f);
             tapInDrawer(f, "drawerAdmin");  // loads them anew
         },
         deletePage},
        {"table map: map data", QStringLiteral("/api/pos/map-data"),
         [](UiFixture& f) {
             signedInWithTwoBranches(f);
             f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
             tillSettings(f);
             // Here the map itself is the slow answer, so only the till settings are given as
             // plain data.
             f.backend.route("GET", "/api/pos/map-data", slow(Response::json(tableMap())));
         },
         [](UiFixture& f) { f.signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1")); }, deletePage},
        {"table map: company logo", QStringLiteral("/api/pos/company-logo"),
         [](UiFixture& f) {
             signedInWithTwoBranches(f);
             f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
             wienTableMap(f);
             // A logo address in the company settings gives the header a logo to fetch; the route
             // below then delays its bytes.
             f.data.companySettings = Json{{"id", "/company/1"}, {"logoUrl", "/uploads/logo.png"}};
             f.backend.route("GET", "/api/pos/company-logo", slow(Response::text(tinyPng(), 200, "image/png")));
         },
         [](UiFixture& f) { f.signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1")); }, deletePage},
        {"kitchen monitor: map data", QStringLiteral("/api/pos/map-data"),
         [](UiFixture& f) {
             signedInWithTwoBranches(f);
             f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
             tillSettings(f);
             // The table map and the monitor load from this same path, so the delay applies to
             // both.
             f.backend.route("GET", "/api/pos/map-data", slow(Response::json(monitorMap())));
         },
         [](UiFixture& f) {
             f.signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
             waitFor([&] { return !f.backend.requestsTo(QStringLiteral("/api/pos/map-data")).empty(); },
                     QStringLiteral("the table map's request"));
             // At 100 ms this is shorter than the 300 ms delay, so the table map is left for the
             // monitor while its own answer is still on its way.
             processEvents(100);
             f.router()->go(routes::monitor(QStringLiteral("wien")));
             f.waitForLocation(QStringLiteral("/monitor/wien"));
         },
         deletePage},
        {"kitchen monitor: completion", QStringLiteral("/api/pos/monitor/complete"),
         [](UiFixture& f) {
             signedInWithTwoBranches(f);
             f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
             tillSettings(f);
             // The map comes from the fixture's data without a delay, so the order is on the
             // monitor soon; only the completion is held back.
             f.data.mapData["wien"] = monitorMap();
             f.backend.route("POST", "/api/pos/monitor/complete", slow(Response::json({{"success", true}})));
         },
         [](UiFixture& f) {
             f.signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
             waitFor([&] { return !f.backend.requestsTo(QStringLiteral("/api/pos/map-data")).empty(); },
                     QStringLiteral("the table map's request"));
             processEvents(100);
             f.router()->go(routes::monitor(QStringLiteral("wien")));
             f.waitForLocation(QStringLiteral("/monitor/wien"));
             // Needs the monitor showing the order of monitorMap, as the button is named after
             // that cart's id.
             f.tap(QStringLiteral("complete-/cart/t1"));
         },
         deletePage},
        {"change-server dialog: address check", QStringLiteral("/api/health"),
         [](UiFixture& f) { f.backend.route("GET", "/api/health", slow(Response::json({{"status", "ok"}})), true); },
         [](UiFixture& f) {
             // Nobody signs in for this case: the dialog is opened over the login page with the
             // back end's address, and saving starts the check. Its takeAway deletes the dialog
             // and leaves the page standing.
             f.waitForLocation(QStringLiteral("/login"));
             showChangeServerDialog(f.page(), f.backend.baseUrl(), f.container());
             auto* dialog = qobject_cast<ChangeServerDialog*>(OverlayDialog::topmost(&f.app()));
             QVERIFY(dialog);
             QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
         },
         [](UiFixture& f) { delete OverlayDialog::topmost(&f.app()); }},
    };
    return all;
}

}  // namespace

// Pages go while their requests are on their way (the router throws every
// page away on a change of the sign-in): the answer that arrives later
// touches nothing of them, nothing fails, and the till goes on.
class ScreenLifetimesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each data row, so routes, data and log lines of one case can't
    // reach the next.
    void init() { f = std::make_unique<UiFixture>(); }
    // Runs after a failed row too, so the window and the back end are gone before the next fixture
    // is made.
    void cleanup() { f.reset(); }

    void aScreenGoesWhileItsRequestIsPending_data()
    {
        // A row carries just its index, because a column's type must be known to Qt's meta-type
        // system and a plain int already is. The case's name becomes the row's name and shows up
        // in a failure.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << int(i);
    }
    void aScreenGoesWhileItsRequestIsPending()
    {
        QFETCH(int, index);
        const Case& c = cases()[size_t(index)];
        // Must come before start: the first page may send its request as soon as the window is up,
        // as the login does for its hero image, and would miss a route set later.
        c.prepare(*f);
        f->start();
        c.start(*f);
        if (!c.pending.isEmpty())
            waitFor([&] { return !f->backend.requestsTo(c.pending).empty(); }, QStringLiteral("the request to ") + c.pending);
        // Marks where the checked part of the log begins. With 40 lines here and 43 at the end,
        // mid(40) yields the last three; whatever the set-up logged is left out.
        const qsizetype linesBefore = f->logLines().size();
        c.takeAway(*f);
        // the answer arrives (and whatever the flow does after it)
        QTest::qWait(kSlowMs + 200);
        processEvents(50);
        const QStringList after = f->logLines().mid(linesBefore);
        // One marked line fails the row and is printed as the message. A callback that used the
        // deleted widget may also crash the process during the wait above.
        for (const QString& line : after)
            QVERIFY2(!line.contains(QStringLiteral("❌")), qPrintable(line));
        QVERIFY(f->router());
    }

private:
    std::unique_ptr<UiFixture> f;
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header; without it the class's meta-object code would be missing at link time.
VPOS_TEST_MAIN(ScreenLifetimesTest)
#include "test_screen_lifetimes.moc"
