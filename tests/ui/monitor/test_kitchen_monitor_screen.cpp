// The kitchen monitor in the till's window against the fake back end: the
// cards (which tables, in which order, what they show), the tabs and counts,
// the printer-only notice, a failed load and its recovery, the 5-second
// refresh and its switch, the chime, and "Erledigt" (success, failure, a
// second tap, a result after the monitor has gone); PNGs wide and narrow,
// light and dark.
#include "core/platform/sound.h"
#include "core/providers/app_runs_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/routing/routes.h"
#include "features/monitor/presentation/kitchen_monitor_screen.h"
#include "features/monitor/presentation/monitor_card_grid.h"
#include "features/monitor/presentation/monitor_order_card.h"
#include "shared/routing/app_router.h"
#include "shared/screen/async_view.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

#include "monitor_routes.h"
#include "test_main.h"
#include "ui/touch_checks.h"
#include "ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// One ordered line of a test cart. An empty accepted leaves the field out of the JSON, which is
// not the same input as 0, though both leave the whole quantity pending. The tax rate decides the
// area in these tests: lines at 10 and 13 appear under "Küche", lines at 20 under "Bar".
struct Line {
    const char* product;
    int quantity;
    std::optional<int> accepted;
    double tax;
};

// The product id is derived from the name, so two lines with the same product name share one id.
// Both quantity and printedQuantity get the full amount: a line counts as fully printed and still
// shows on the monitor, because what is pending there follows acceptedQuantity.
Json lineJson(const Line& l)
{
    Json j{{"productId", std::string("/product/") + l.product}, {"productName", l.product}, {"quantity", l.quantity},
           {"price", 9.5}, {"tax", l.tax}, {"printedQuantity", l.quantity}};
    if (l.accepted)
        j["acceptedQuantity"] = *l.accepted;
    return j;
}

// Counts back from the caller's time, which the tests take from the fixture's clock, so a cart
// made "25 minutes ago" reads exactly "25 Min". The conversion to UTC makes the text name its zone
// instead of depending on the machine's local time.
std::string minutesAgo(const QDateTime& now, int minutes)
{
    return now.addSecs(-60 * minutes).toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// Builds a cart with the short names prefixed: "a" on "t1" becomes /cart/a on /seat/t1. The
// default status "checkout" is the one the monitor shows; pass "active" for a cart that must stay
// off it. Extra fields of an item, such as sides or notes, are set on the returned JSON by the
// test.
Json cartJson(const char* id, const char* seat, const std::string& createdAt, std::vector<Line> lines,
              const char* status = "checkout")
{
    // Starts as an explicit array so that a cart without lines carries an empty list; a default
    // Json would stay null if nothing were pushed.
    Json items = Json::array();
    for (const Line& l : lines)
        items.push_back(lineJson(l));
    return {{"id", std::string("/cart/") + id}, {"seatId", std::string("/seat/") + seat}, {"items", items},
            {"createdAt", createdAt},           {"updatedAt", createdAt},                  {"status", status},
            {"branchId", "/branch/wien"}};
}

// The whole map answer for the branch, with the given carts in fixed sections and seats. There is
// deliberately no seat "weg" here: a cart placed on it is how the tests get a card titled
// "Unbekannt". A test that uses a new seat id must add it here to get a real title.
Json wienMap(Json carts)
{
    return Json{{"branch", {{"id", "/branch/wien"}, {"name", "Wien"}}},
                {"sections", Json::array({{{"id", "/section/stube"}, {"name", "Stube"}},
                                          {{"id", "/section/garten"}, {"name", "Gastgarten"}}})},
                {"seats", Json::array({{{"id", "/seat/t1"}, {"name", "T1"}, {"section", "/section/stube"}},
                                       {{"id", "/seat/t2"}, {"name", "T2"}, {"section", "/section/stube"}},
                                       {{"id", "/seat/t3"}, {"name", "T3"}, {"section", "/section/stube"}},
                                       {{"id", "/seat/g1"}, {"name", "G1"}, {"section", "/section/garten"}},
                                       {{"id", "/seat/g2"}, {"name", "G2"}, {"section", "/section/garten"}}})},
                {"carts", std::move(carts)},
                {"staff", Json::array()}};
}

}  // namespace

// Each test runs against a fresh fixture with the busy carts already in place. A test changes the
// back end's data or routes, opens the monitor, and then moves the fixture's clock with advance()
// so that the next refresh picks the change up. Checks read the widgets on one side and the
// requests recorded by the back end on the other, so both what is shown and what was sent are
// covered.
class KitchenMonitorScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiFixture> f;
    // Stands in for the sound output and records what is played. It has to outlive the fixture,
    // since the monitor's player lives inside the fixture's window; init() and cleanup() keep that
    // order.
    std::unique_ptr<platform::ScopedSound<platform::RecordingSound>> m_sound;

    // The fixture's clock, not the system's. Carts aged by it keep their age however long the test
    // itself takes, and it needs f to exist.
    QDateTime now() const { return f->platform.clock().now(); }
    // Null whenever the current page is not the monitor, which is also how a test checks that the
    // monitor has gone. grid() and the helpers built on it dereference the result, so call them
    // only while the monitor is open.
    KitchenMonitorScreen* screen() const { return qobject_cast<KitchenMonitorScreen*>(f->page()); }
    MonitorCardGrid* grid() const { return screen()->grid(); }
    // Counts from the start of the fixture, including the requests of the table map. Tests
    // therefore take a number first and compare with it later instead of expecting an absolute
    // count.
    int mapRequests() const { return int(f->backend.requestsTo(QStringLiteral("/api/pos/map-data")).size()); }
    int completeRequests() const { return int(f->backend.requestsTo(QStringLiteral("/api/pos/monitor/complete")).size()); }
    QStringList cardIds() const
    {
        // Lists the cards in the grid's order and skips hidden ones, so a comparison checks the
        // order and the visibility together. In Qt a card also counts as hidden while a parent is
        // hidden, so the list is empty whenever the grid is not shown.
        QStringList ids;
        for (MonitorOrderCard* card : grid()->cards())
            if (card->isVisible())
                ids << card->cartId();
        return ids;
    }
    QString text(const char* name) const { return f->find<QLabel>(QString::fromLatin1(name))->text(); }
    QString toast() const
    {
        // Gives an empty string both when the window has no snackbar host and when no message is
        // up, so a comparison with the expected text fails plainly instead of crashing.
        SnackBarHost* host = SnackBarHost::of(&f->app());
        return host && host->current() ? host->current()->text() : QString();
    }
    int tabCount(const char* name) const
    {
        // The count is read from the accessible description, so these checks also hold the tabs to
        // telling it to a screen reader. toInt() turns a text that is no number into 0.
        return f->find<QAbstractButton>(QString::fromLatin1(name))->accessibleDescription().toInt();
    }

    // The map of the table map and the monitor; the carts (mixed ages and areas) as given.
    void setCarts(Json carts) { f->data.mapData["wien"] = wienMap(std::move(carts)); }
    // Six carts, of which four belong on the monitor: a, c, f and b. The others are there to be
    // left out: d is the second oldest but still "active", and e is the oldest but has 2 of 2
    // accepted, so nothing of it is pending.
    Json busyCarts() const
    {
        return Json::array({cartJson("a", "t1", minutesAgo(now(), 25), {{"Schnitzel", 2, std::nullopt, 10}}),
                            cartJson("b", "t2", minutesAgo(now(), 5), {{"Bier", 3, 1, 20}}),
                            cartJson("c", "g1", minutesAgo(now(), 12), {{"Gulasch", 1, 0, 10}, {"Wein", 2, std::nullopt, 20}}),
                            cartJson("d", "t3", minutesAgo(now(), 40), {{"Suppe", 1, std::nullopt, 10}}, "active"),
                            cartJson("e", "g2", minutesAgo(now(), 50), {{"Strudel", 2, 2, 10}}),
                            cartJson("f", "weg", minutesAgo(now(), 8), {{"Pommes", 1, std::nullopt, 13}})});
    }

    // Signed in to Wien, then the monitor: waits for its cards.
    void openMonitor(QSize size = QSize(1280, 800))
    {
        // Goes through sign-in and the table map first, as a user would, so the monitor starts
        // with tables already loaded. On return the monitor has its cards or its notice, and its
        // first refresh has landed.
        f->start(size);
        signedIn();
        // Taken before the navigation, so that the later wait can only be met by a request made
        // after the table map's own.
        const int requests = mapRequests();
        f->router()->go(routes::monitor(QStringLiteral("wien")));
        f->waitForLocation(QStringLiteral("/monitor/wien"));
        // A printer-only branch renders no cards, so its notice ends the wait as well. The check
        // for a null screen covers the moment while the router is still changing pages.
        waitFor([this] { return screen() && (screen()->renders() > 0 || screen()->printerOnly()); },
                QStringLiteral("the monitor's cards"));
        // The tables kept from the table map are read again at once.
        waitFor([&] { return mapRequests() > requests; }, QStringLiteral("the monitor's first refresh"));
        settleLoads();
    }
    // Signed in to Wien; the table map has asked for its tables (the router stands still).
    void signedIn()
    {
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        // Waits for the request to be made, not for it to succeed, so this also works in the test
        // where the map data answers with an error.
        waitFor([this] { return mapRequests() > 0; }, QStringLiteral("the table map's request"));
        f->harness().settle(100);
    }
    // Lets every map request land.
    void settleLoads()
    {
        // Looks at the provider's loading state, not at the widgets; the short settle afterwards
        // gives the screen time to follow the new data.
        waitFor([this] { return !f->container().read(mapDataProvider(QStringLiteral("wien"))).isLoading(); },
                QStringLiteral("the map data"));
        f->harness().settle(30);
    }
    // Moves the fixture's clock instead of sleeping. The monitor's refresh runs by that clock, so
    // advance(5s) makes one refresh due at once, and the call returns when its data has arrived.
    void advance(std::chrono::milliseconds by)
    {
        f->platform.clock().advance(by);
        settleLoads();
    }
    // Waits on the runs kept in the app's container and not on the screen, so it works after the
    // monitor has been left too. That is what lets a test follow a completion whose screen is
    // gone.
    void waitForRuns()
    {
        auto runs = f->container().read(appRunsProvider);
        waitFor([&] { return runs->running() == 0; }, QStringLiteral("the completion"));
        f->harness().settle(30);
    }

private Q_SLOTS:
    void init()
    {
        // Comes before the fixture so that the recording sound is already in place when the
        // monitor makes its player.
        m_sound = std::make_unique<platform::ScopedSound<platform::RecordingSound>>();
        f = std::make_unique<UiFixture>();
        f->setUser(Json::array({UiFixture::branch("wien", "Wien")}));
        f->setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
        f->data.posSettings["wien"] =
            Json{{"id", "/pos-settings/wien"}, {"branchId", "/branch/wien"}, {"monitorEnabled", true}, {"orderOutputMode", "monitor-only"}};
        // Must follow the fixture's creation: busyCarts() computes the ages from the fixture's
        // clock.
        setCarts(busyCarts());
    }
    void cleanup()
    {
        // The window and its player go first, then the sound they use: the reverse of init().
        f.reset();
        m_sound.reset();
    }

    void cardsTabsAndCounts()
    {
        openMonitor();
        // Sent carts with pending lines, oldest first; the unknown seat's too.
        QCOMPARE(cardIds(), (QStringList{"/cart/a", "/cart/c", "/cart/f", "/cart/b"}));
        QCOMPARE(grid()->card("/cart/a")->title(), QStringLiteral("T1 • Stube"));
        QCOMPARE(grid()->card("/cart/a")->ageText(), QStringLiteral("25 Min"));
        // 25 minutes is old enough for the late tone. rgb() leaves the alpha out, so only the
        // colour itself is compared.
        QCOMPARE(grid()->card("/cart/a")->borderColor().rgb(), MonitorOrderCard::toneColor(monitor::AgeTone::late).rgb());
        QCOMPARE(grid()->card("/cart/f")->title(), QStringLiteral("Unbekannt"));
        QCOMPARE(grid()->card("/cart/b")->contentTexts(), (QStringList{"Bar", "2x Bier"}));  // 1 of 3 accepted
        QCOMPARE(grid()->card("/cart/c")->contentTexts(), (QStringList{"Küche", "1x Gulasch", "Bar", "2x Wein"}));
        // Cart c has a kitchen line and a bar line and counts in both tabs, which is why 3 and 2
        // add up to more than the 4 of all. The kitchen has a, c and f, the bar c and b.
        QCOMPARE(tabCount("filterAll"), 4);
        QCOMPARE(tabCount("filterKitchen"), 3);
        QCOMPARE(tabCount("filterBar"), 2);
        QCOMPARE(text("monitorQueueCount"), QStringLiteral("Warteschlange: 4"));
        QCOMPARE(text("monitorKitchenCount"), QStringLiteral("Küche: 3"));
        QCOMPARE(text("monitorBarCount"), QStringLiteral("Bar: 2"));
        QCOMPARE(grid()->card("/cart/c")->completeButton()->text(), QStringLiteral("Erledigt"));
        QVERIFY(grid()->card("/cart/c")->otherAreaHint().isEmpty());

        // The kitchen's tab: its part of each card; the button says it completes the whole table.
        f->tap(QStringLiteral("filterKitchen"));
        f->harness().settle(20);
        QCOMPARE(cardIds(), (QStringList{"/cart/a", "/cart/c", "/cart/f"}));
        MonitorOrderCard* c = grid()->card("/cart/c");
        QCOMPARE(c->contentTexts(), (QStringList{"Küche", "1x Gulasch"}));
        QCOMPARE(c->completeButton()->text(), QStringLiteral("Ganzen Tisch erledigen"));
        // The hint counts lines, not pieces: the bar's part of cart c is "2x Wein", yet it is one
        // position.
        QCOMPARE(c->otherAreaHint(), QStringLiteral("inkl. 1 offenen Bar-Position"));
        // The queue count follows the chosen tab and falls from 4 to 3, as cart b holds only beer.
        QCOMPARE(text("monitorQueueCount"), QStringLiteral("Warteschlange: 3"));

        f->tap(QStringLiteral("filterBar"));
        f->harness().settle(20);
        QCOMPARE(cardIds(), (QStringList{"/cart/c", "/cart/b"}));
        QCOMPARE(grid()->card("/cart/c")->otherAreaHint(), QStringLiteral("inkl. 1 offenen Küchen-Position"));
        QVERIFY(smallTouchTargets(f->page()).isEmpty());
    }

    void aCardShowsSidesModifiersNotesAndQrOrders()
    {
        // cartJson() knows only plain lines, so the extras are set on its result. The card is
        // expected to show the names of the sides without their prices, and to mark a modifier by
        // its type: "addition" gives +Speck, "removal" gives -Zwiebel.
        Json c = cartJson("q", "t1", minutesAgo(now(), 3), {{"Burger", 2, std::nullopt, 10}});
        c["items"][0]["sides"] = Json::array({{{"id", "/side/1"}, {"name", "Pommes"}, {"price", 0}},
                                              {{"id", "/side/2"}, {"name", "Salat"}, {"price", 1.5}}});
        c["items"][0]["modifiers"] = Json::array({{{"id", "m1"}, {"name", "Speck"}, {"price", 1}, {"type", "addition"}},
                                                  {{"id", "m2"}, {"name", "Zwiebel"}, {"price", 0}, {"type", "removal"}}});
        c["items"][0]["notes"] = "medium, ohne Gurke";
        c["items"][0]["orderedViaQR"] = true;
        setCarts(Json::array({c}));
        openMonitor();
        QCOMPARE(grid()->card("/cart/q")->contentTexts(),
                 (QStringList{"Küche", "2x Burger [QR]", "Pommes, Salat", "+Speck, -Zwiebel", "medium, ohne Gurke"}));
        QCOMPARE(grid()->card("/cart/q")->ageText(), QStringLiteral("3 Min"));
    }

    void printerOnlyBranchShowsTheNotice_data()
    {
        // Only the exact text "printer-only" brings the notice. Another case, a blank instead of
        // the hyphen, another mode, and a missing mode each leave the grid in place.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("notice");
        QTest::newRow("printer-only") << "printer-only" << true;
        QTest::newRow("Printer-Only") << "Printer-Only" << false;
        QTest::newRow("printer only") << "printer only" << false;
        QTest::newRow("monitor-only") << "monitor-only" << false;
        QTest::newRow("none") << "" << false;
    }
    void printerOnlyBranchShowsTheNotice()
    {
        QFETCH(QString, mode);
        QFETCH(bool, notice);
        // monitorEnabled is false in each row, so the rows that still show the grid prove that
        // this flag alone does not switch the monitor off. The empty mode leaves the field out
        // altogether.
        Json settings{{"id", "/pos-settings/wien"}, {"branchId", "/branch/wien"}, {"monitorEnabled", false}};
        if (!mode.isEmpty())
            settings["orderOutputMode"] = mode.toStdString();
        f->data.posSettings["wien"] = settings;
        openMonitor();
        // The till settings load apart from the map data that openMonitor() waits for, and the
        // notice depends on them. Without this wait the check could see the screen before it knows
        // the mode.
        waitFor([this] { return !f->container().read(posSettingsProvider).isLoading(); }, QStringLiteral("the till settings"));
        f->harness().settle(20);
        QCOMPARE(screen()->printerOnly(), notice);
        QCOMPARE(f->shown(QStringLiteral("monitorPrinterOnly")), notice);
        QCOMPARE(f->shown(QStringLiteral("monitorGrid")), !notice);
        QVERIFY(f->shown(QStringLiteral("monitorBack")));
        if (notice) {
            QCOMPARE(text("monitorDisabledTitle"), QStringLiteral("Monitor deaktiviert"));
            QVERIFY(text("monitorDisabledText").startsWith(QStringLiteral("Dieser Standort ist auf „Nur Bons“ eingestellt.")));
            f->harness().save(QStringLiteral("monitor_printer_only"));
        }
    }

    void aFailedLoadShowsTheErrorAndRecovers()
    {
        // Set before the start, so the table map's request fails too and the monitor has no
        // earlier tables to fall back on. openMonitor() cannot be used here, since it waits for
        // cards that do not come.
        f->backend.route("GET", "/api/pos/map-data", Response::error(500, QStringLiteral("kaputt")));
        f->start();
        signedIn();
        f->router()->go(routes::monitor(QStringLiteral("wien")));
        f->waitForShown(QStringLiteral("monitorRetry"));
        QVERIFY(text("monitorErrorText").startsWith(QStringLiteral("Fehler: Der Server hat einen Fehler.")));
        f->harness().save(QStringLiteral("monitor_error"));

        // The next refresh still fails: the error stays, no flicker to an empty grid.
        advance(5s);
        QVERIFY(f->shown(QStringLiteral("monitorRetry")));

        // Puts the fixture's ordinary routes back in place of the error, with the busy carts that
        // init() stored; hence four cards after the retry.
        f->data.install(f->backend);  // the back end answers again
        f->tap(QStringLiteral("monitorRetry"));
        f->waitForShown(QStringLiteral("monitorGrid"));
        settleLoads();
        QCOMPARE(cardIds().size(), 4);
    }

    void refreshesEveryFiveSecondsWhileSwitchedOn()
    {
        openMonitor();
        QVERIFY(screen()->isRefreshTimerActive());
        QVERIFY(f->shown(QStringLiteral("monitorAutoRefreshBadge")));
        int before = mapRequests();
        advance(5s);
        // Exactly one more, so a second timer or a doubled request would fail here as well.
        QCOMPARE(mapRequests(), before + 1);

        // Switched off: no timer, no badge; "Jetzt aktualisieren" still reads.
        f->tap(QStringLiteral("monitorAutoRefresh"));
        // The tip names what a tap will do, not the present state: it reads "ein" while the
        // refresh is off and "aus" while it is on.
        QCOMPARE(f->find<QToolButton>(QStringLiteral("monitorAutoRefresh"))->toolTip(), QStringLiteral("Auto-Refresh ein"));
        QVERIFY(!screen()->isRefreshTimerActive());
        QVERIFY(!f->shown(QStringLiteral("monitorAutoRefreshBadge")));
        before = mapRequests();
        // Four times the interval, so that a timer still running would show itself in the count.
        advance(20s);
        QCOMPARE(mapRequests(), before);
        f->tap(QStringLiteral("monitorRefresh"));
        settleLoads();
        QCOMPARE(mapRequests(), before + 1);

        f->tap(QStringLiteral("monitorAutoRefresh"));
        QCOMPARE(f->find<QToolButton>(QStringLiteral("monitorAutoRefresh"))->toolTip(), QStringLiteral("Auto-Refresh aus"));
        QVERIFY(screen()->isRefreshTimerActive());

        // "Zurück" leads to the table map; the monitor's timer goes with it.
        f->tap(QStringLiteral("monitorBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        QVERIFY(!screen());
    }

    void anUnchangedRefreshKeepsEveryCardAndTheScrollPosition()
    {
        Json carts = Json::array();
        // Ages run from 30 minutes for cart 0 down to 7 for cart 23, so oldest first is also the
        // order of the list. The temporary behind c_str() lives until the end of the statement,
        // and cartJson() copies the text before that.
        for (int i = 0; i < 24; ++i)
            carts.push_back(cartJson(std::to_string(i).c_str(), "t1", minutesAgo(now(), 30 - i), {{"Gulasch", 1, std::nullopt, 10}}));
        setCarts(carts);
        openMonitor(QSize(1280, 800));
        auto* scroll = f->find<QScrollArea>(QStringLiteral("monitorGridScroll"));
        QVERIFY(scroll->verticalScrollBar()->maximum() > 400);
        scroll->verticalScrollBar()->setValue(400);
        // Two counters are compared: cards made, which would rise if the grid were rebuilt, and
        // updates summed over the cards, which would rise if an unchanged order were applied
        // again. The visible result alone would look the same in either case.
        const int made = grid()->cardsMade();
        int updates = 0;
        for (MonitorOrderCard* card : grid()->cards())
            updates += card->updates();
        advance(5s);
        int after = 0;
        for (MonitorOrderCard* card : grid()->cards())
            after += card->updates();
        QCOMPARE(grid()->cardsMade(), made);
        QCOMPARE(after, updates);  // nothing changed, nothing repainted
        QCOMPARE(scroll->verticalScrollBar()->value(), 400);

        // One more table: one more card, the scroll position stays.
        carts.push_back(cartJson("neu", "t2", minutesAgo(now(), 0), {{"Bier", 1, std::nullopt, 20}}));
        // The new cart is the youngest and lands at the end, so the cards above it do not move and
        // the offset of 400 still shows the same ones.
        setCarts(carts);
        advance(5s);
        QCOMPARE(grid()->cardsMade(), made + 1);
        QCOMPARE(scroll->verticalScrollBar()->value(), 400);
    }

    // Many orders at once (the monitor opened on a busy branch) come as
    // cards a few dozen per pass of the event loop: in order, each in its
    // place, the grid as high as all of them from the start; a refresh in
    // between leaves exactly its own orders.
    void manyOrdersComeAsCardsAPassAtATime()
    {
        // The ids depend only on the index, so two lists share them: "/cart/0" of one list is the
        // same cart in the other. The seat prefix makes the contents differ, which turns a second
        // setOrders() into a change of existing cards and not just a replacement.
        auto orders = [](int count, const QString& seatPrefix) {
            std::vector<MonitorOrder> list;
            for (int i = 0; i < count; ++i) {
                MonitorOrder order;
                order.cart.id = QStringLiteral("/cart/%1").arg(i);
                order.cart.items = {CartItem{.productName = QStringLiteral("Gulasch"), .quantity = 1}};
                order.seatName = seatPrefix + QString::number(i + 1);
                list.push_back(std::move(order));
            }
            return list;
        };
        // Compares whole orders position by position, so a card left with its old content or put
        // in the wrong place fails, not only a wrong number of cards.
        auto shows = [](MonitorCardGrid& grid, const std::vector<MonitorOrder>& list) {
            if (grid.cards().size() != list.size())
                return false;
            for (std::size_t i = 0; i < list.size(); ++i)
                if (grid.cards()[i]->order() != list[i])
                    return false;
            return true;
        };
        constexpr std::size_t perPass = MonitorCardGrid::kCardsPerPass;
        QWidget window;
        window.resize(1500, 900);
        auto* grid = new MonitorCardGrid(&window);
        grid->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const std::vector<MonitorOrder> hundred = orders(100, QStringLiteral("T"));
        grid->setOrders(hundred);
        QCOMPARE(grid->cards().size(), perPass);
        QVERIFY(grid->cardsPending());
        const int fullHeight = grid->heightForWidth(1500);
        QVERIFY(fullHeight > 20 * 250);  // 20 rows of 5, not 6
        // One turn of the event loop adds one batch; the first came directly from setOrders().
        QCoreApplication::processEvents();
        QCOMPARE(grid->cards().size(), 2 * perPass);

        // A refresh with fewer orders, all changed, while cards are still to come.
        const std::vector<MonitorOrder> fewer = orders(45, QStringLiteral("G"));
        grid->setOrders(fewer);
        // Checked without returning to the event loop: cards already made are reused for the
        // shorter list, and the batches still due for the hundred must not add anything to it.
        QVERIFY(shows(*grid, fewer));
        QVERIFY(!grid->cardsPending());
        QVERIFY(grid->heightForWidth(1500) < fullHeight);

        grid->setOrders(hundred);
        // The 45 cards present are kept and do not count towards the batch; only the newly made
        // ones do.
        QCOMPARE(grid->cards().size(), 45 + perPass);
        QTRY_VERIFY(!grid->cardsPending());
        QVERIFY(shows(*grid, hundred));
        QCOMPARE(grid->heightForWidth(1500), fullHeight);
        // Each card in its place: five to a row, rows one under the other.
        for (std::size_t i = 1; i < grid->cards().size(); ++i) {
            const QRect a = grid->cards()[i - 1]->geometry(), b = grid->cards()[i]->geometry();
            QVERIFY(!a.isEmpty());
            // Where i is a multiple of 5 a new row begins: card 5 must lie below card 4, while
            // card 4 lies to the right of card 3 at the same height. QRect's right() and bottom()
            // are the last pixels inside, so "greater than" means no overlap.
            QVERIFY2(i % 5 ? (b.top() == a.top() && b.left() > a.right()) : b.top() > a.bottom(), qPrintable(QString::number(i)));
        }
    }

    // A card lays its content out when it is needed (to paint, to scroll, or
    // asked for it) and again for a new width; its scroll stays within the
    // content that the current size shows.
    void aCardsContentFollowsItsWidthAndScrollsWithinIt()
    {
        MonitorOrder order;
        order.cart.id = QStringLiteral("/cart/lang");
        for (int i = 0; i < 14; ++i)
            order.cart.items.push_back(
                CartItem{.productName = QStringLiteral("Wiener Schnitzel vom Kalb mit Preiselbeeren %1").arg(i + 1), .quantity = 1});
        order.seatName = QStringLiteral("T1");
        QWidget window;
        window.resize(800, 800);
        auto* card = new MonitorOrderCard(&window);
        card->setOrder(order);
        card->setGeometry(0, 0, 600, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(card->contentTexts().size(), 1 + 14);  // "Küche" and the lines, not yet painted
        const int wide = card->contentHeight();
        QVERIFY(wide > 300);  // more than the card shows
        // A negative angle scrolls down. At the usual 120 per notch, -3000 is 25 notches, meant to
        // run past the end so that the offset is held at the bottom.
        QWheelEvent down(QPointF(300, 200), card->mapToGlobal(QPointF(300, 200)), {}, QPoint(0, -3000), Qt::NoButton, {},
                         Qt::ScrollBegin, false);
        QApplication::sendEvent(card, &down);
        const int bottom = card->scrollOffset();
        QVERIFY(bottom > 0);

        // Narrower: the names wrap, the content grows, the scroll keeps its place.
        card->resize(220, 420);
        QVERIFY(card->contentHeight() > wide);
        QCOMPARE(card->scrollOffset(), bottom);
        // Taller than its content: nothing left to scroll.
        card->resize(600, 2000);
        // Back at 600 pixels wide the content is exactly as high as at first, so the height
        // depends on the width and not on the sizes in between. The offset had been valid for a
        // small card and has to be pulled back to 0 here.
        QCOMPARE(card->contentHeight(), wide);
        QCOMPARE(card->scrollOffset(), 0);

        // In a wider font the names wrap again, and the lines make room for it.
        card->resize(600, 420);
        // The width is 600 again, as for the first measurement, so only the font can cause the
        // greater height. A layout kept for its width alone would fail here.
        QFont wider = card->font();
        wider.setLetterSpacing(QFont::AbsoluteSpacing, 6);
        card->setFont(wider);
        QVERIFY(card->contentHeight() > wide);
    }

    void theChimeSoundsWhenNewWorkArrives()
    {
        openMonitor();
        const platform::RecordingSound& sound = **m_sound;
        QCOMPARE(sound.plays(), 0);  // work that was there before the monitor opened
        QCOMPARE(sound.log->playersAlive, 1);
        advance(5s);
        QCOMPARE(sound.plays(), 0);  // nothing new

        Json carts = busyCarts();
        carts.push_back(cartJson("g", "t3", minutesAgo(now(), 0), {{"Knödel", 1, std::nullopt, 10}}));
        setCarts(carts);
        advance(5s);
        QCOMPARE(sound.plays(), 1);
        QCOMPARE(sound.log->played.back(), QStringLiteral(":/assets/sounds/ping.wav"));
        QVERIFY(QFile::exists(sound.log->played.back()));  // shipped in the resources
        // The same carts once more: an order chimes on the refresh that brings it and not again on
        // later ones.
        advance(5s);
        QCOMPARE(sound.plays(), 1);

        // More of a line already shown is new work too.
        carts.back()["items"][0]["quantity"] = 2;
        setCarts(carts);
        advance(5s);
        QCOMPARE(sound.plays(), 2);

        // Switching the tab from the kitchen back to everything shows the bar's work again.
        f->tap(QStringLiteral("filterKitchen"));
        // The kitchen tab hides the beer of cart b and the wine of cart c, so both count as newly
        // shown on the way back. The total of 3 also means that going to the kitchen tab made no
        // sound.
        f->tap(QStringLiteral("filterAll"));
        QCOMPARE(sound.plays(), 3);

        // Sound off: silent; the switch says what a tap does.
        f->tap(QStringLiteral("monitorSound"));
        QCOMPARE(f->find<QToolButton>(QStringLiteral("monitorSound"))->toolTip(), QStringLiteral("Ton ein"));
        carts.push_back(cartJson("h", "g2", minutesAgo(now(), 0), {{"Bier", 1, std::nullopt, 20}}));
        setCarts(carts);
        advance(5s);
        QCOMPARE(sound.plays(), 3);

        // A sound that cannot play is logged; the monitor goes on.
        f->tap(QStringLiteral("monitorSound"));
        sound.log->failWith = QStringLiteral("no device");
        carts.push_back(cartJson("i", "g2", minutesAgo(now(), 0), {{"Wein", 1, std::nullopt, 20}}));
        setCarts(carts);
        advance(5s);
        QVERIFY(f->logLines().contains(QStringLiteral("[Monitor] Could not play notification sound: no device")));
        // The four busy carts plus g, h and i: the card of the order whose sound failed is there
        // all the same.
        QCOMPARE(cardIds().size(), 7);

        // The player goes with the monitor.
        f->tap(QStringLiteral("monitorBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        waitFor([&] { return sound.log->playersAlive == 0; }, QStringLiteral("the player released"));
    }

    void erledigtCompletesTheTable()
    {
        // The carts in the back end's store, so that the completion shows in the map data.
        auto& store = f->backend.carts();
        backend::installMonitorRoutes(f->backend, store);
        const Json kitchen = store.addCart("/seat/t1", "/branch/wien",
                                           Json::array({lineJson({"Schnitzel", 2, std::nullopt, 10}), lineJson({"Bier", 1, std::nullopt, 20})}),
                                           "checkout");
        f->platform.clock().advance(1min);
        store.addCart("/seat/t2", "/branch/wien", Json::array({lineJson({"Suppe", 1, std::nullopt, 10})}), "checkout");
        // Empties the list that init() filled, so that the map data shows only the two carts of
        // the store.
        setCarts(Json::array());
        f->data.cartStore = &store;
        openMonitor();
        const QString id = QString::fromStdString(kitchen["id"].get<std::string>());
        QCOMPARE(cardIds().size(), 2);

        f->tap(QStringLiteral("filterKitchen"));
        // Each card's button is found by the cart's id in its object name. The counts right after
        // the tap are checked before any answer is awaited: the card leaves on the tap, not on the
        // reply.
        f->tap(QStringLiteral("complete-") + id);
        // Off the grid and every count at once.
        QCOMPARE(cardIds().size(), 1);
        QCOMPARE(tabCount("filterKitchen"), 1);
        QCOMPARE(tabCount("filterAll"), 1);
        waitForRuns();
        QCOMPARE(completeRequests(), 1);
        // The body names only the cart and no area. That is why a tap in the kitchen tab completes
        // the bar's beer as well.
        QCOMPARE(*f->backend.requestsTo(QStringLiteral("/api/pos/monitor/complete"))[0].json(),
                 (Json{{"cartId", id.toStdString()}}));
        QCOMPARE(toast(), QStringLiteral("Bestellung fertig"));
        settleLoads();
        // The whole table, the bar's beer too, and it stays away after the refresh.
        QCOMPARE(cardIds().size(), 1);
        f->tap(QStringLiteral("filterBar"));
        // Table T2 has only a soup, and the beer went with the completed cart, so the bar has
        // nothing left although one card remains under all.
        QVERIFY(f->shown(QStringLiteral("monitorEmpty")));
        QCOMPARE(text("monitorEmptyDetail"), QStringLiteral("Keine offenen Bestellungen für die Bar"));
        QVERIFY(screen()->completingCartIds().isEmpty());
        advance(5s);
        f->tap(QStringLiteral("filterAll"));
        QCOMPARE(cardIds().size(), 1);
    }

    void aFailedCompletionBringsTheCardBack()
    {
        f->backend.route("POST", "/api/pos/monitor/complete", Response::error(500, QStringLiteral("kaputt")));
        openMonitor();
        f->tap(QStringLiteral("complete-/cart/a"));
        QCOMPARE(cardIds().size(), 3);
        waitForRuns();
        // The card returns to its old place at the front, as the order comes from the age and not
        // from when a card was added.
        QCOMPARE(cardIds(), (QStringList{"/cart/a", "/cart/c", "/cart/f", "/cart/b"}));
        QCOMPARE(toast(), QStringLiteral("Fehler: Der Server hat einen Fehler. Bitte versuchen Sie es später erneut."));
        QVERIFY(!f->logLines().filter(QStringLiteral("[Monitor] ❌ Could not complete order /cart/a")).isEmpty());

        // A success status other than 200 is no completion either.
        f->backend.route("POST", "/api/pos/monitor/complete", Response::json({{"success", true}}, 202));
        f->tap(QStringLiteral("complete-/cart/a"));
        waitForRuns();
        QCOMPARE(cardIds().size(), 4);
        QVERIFY(!f->logLines().filter(QStringLiteral("Failed to complete cart: 202")).isEmpty());
    }

    void aSecondTapSendsNothing()
    {
        Response slow = Response::json({{"success", true}});
        slow.delayMs = 1500;  // long enough to leave and open the monitor again meanwhile
        f->backend.route("POST", "/api/pos/monitor/complete", slow);
        openMonitor();
        f->tap(QStringLiteral("complete-/cart/a"));
        // Calls the handler directly because the card, and its button with it, is already off the
        // grid. The guard must therefore sit in the handler and not in the button.
        screen()->handleCompleteOrder(QStringLiteral("/cart/a"));  // the same tap again, however it comes
        waitFor([this] { return completeRequests() == 1; }, QStringLiteral("the completion's request"));

        // The monitor opened again while the completion runs keeps the card away and sends nothing.
        f->router()->go(routes::map(QStringLiteral("wien")));
        f->waitForLocation(QStringLiteral("/map/wien"));
        f->router()->go(routes::monitor(QStringLiteral("wien")));
        f->waitForLocation(QStringLiteral("/monitor/wien"));
        waitFor([this] { return screen()->renders() > 0; }, QStringLiteral("the monitor's cards"));
        QVERIFY(!cardIds().contains(QStringLiteral("/cart/a")));
        // This is a new screen, so the knowledge of the running completion has to live outside it.
        // The count of 1 at the end covers the tap, the repeated call and this one.
        screen()->handleCompleteOrder(QStringLiteral("/cart/a"));
        waitForRuns();
        QCOMPARE(completeRequests(), 1);
    }

    void aResultAfterTheMonitorWentReachesTheWindow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::newRow("done") << 200 << "Bestellung fertig";
        QTest::newRow("failed") << 500 << "Fehler: Der Server hat einen Fehler. Bitte versuchen Sie es später erneut.";
    }
    void aResultAfterTheMonitorWentReachesTheWindow()
    {
        QFETCH(int, status);
        QFETCH(QString, notice);
        Response slow = Response::json({{"success", status == 200}}, status);
        slow.delayMs = 1500;  // the monitor goes first
        f->backend.route("POST", "/api/pos/monitor/complete", slow);
        openMonitor();
        QList<Notice> posted;
        QObject listening;
        auto runs = f->container().read(appRunsProvider);
        // The lambda refers to posted, so the connection is bound to listening, which is declared
        // after it and destroyed before it. No notice can reach the list once it is gone.
        connect(runs.get(), &AppRuns::noticePosted, &listening, [&](const Notice& n) { posted << n; });
        f->tap(QStringLiteral("complete-/cart/a"));
        f->tap(QStringLiteral("monitorBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
        waitForRuns();
        QCOMPARE(completeRequests(), 1);
        // One notice only: the result must not be announced both by the run and by the screen it
        // began on.
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().text, notice);
        QCOMPARE(toast(), notice);
    }

    void looks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide light") << QSize(1920, 1080) << false;
        QTest::newRow("wide dark") << QSize(1920, 1080) << true;
        QTest::newRow("narrow light") << QSize(390, 844) << false;
        QTest::newRow("narrow dark") << QSize(390, 844) << true;
    }
    void looks()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        Json carts = busyCarts();
        // A card with the awkward cases at once: a name long enough to wrap, sides, modifiers, a
        // note, a QR order, and lines of both areas. Of the strudel 1 of 3 is accepted, so 2 are
        // pending.
        Json rich = cartJson("r", "g2", minutesAgo(now(), 14),
                             {{"Wiener Schnitzel vom Kalb mit Preiselbeeren", 2, std::nullopt, 10},
                              {"Tafelspitz", 1, std::nullopt, 10},
                              {"Apfelstrudel", 3, 1, 10},
                              {"Grüner Veltliner 1/8", 2, std::nullopt, 20},
                              {"Almdudler", 1, std::nullopt, 20}});
        rich["items"][0]["sides"] = Json::array({{{"id", "/side/1"}, {"name", "Petersilkartoffeln"}, {"price", 0}},
                                                 {{"id", "/side/2"}, {"name", "Gurkensalat"}, {"price", 0}}});
        rich["items"][0]["notes"] = "Allergie: Nüsse – bitte getrennt anrichten";
        rich["items"][1]["modifiers"] = Json::array({{{"id", "m1"}, {"name", "Kren"}, {"price", 0}, {"type", "addition"}},
                                                     {{"id", "m2"}, {"name", "Zwiebel"}, {"price", 0}, {"type", "removal"}}});
        rich["items"][3]["orderedViaQR"] = true;
        carts.push_back(rich);
        setCarts(carts);
        f->setDark(dark);
        openMonitor(size);
        // 1920 pixels give five columns, the phone's 390 give one.
        QCOMPARE(grid()->columns(), size.width() >= 1400 ? 5 : 1);
        QVERIFY2(smallTouchTargets(f->page()).isEmpty(), qPrintable(smallTouchTargets(f->page()).join(", ")));
        // Every card's button and header fit inside it.
        for (MonitorOrderCard* card : grid()->cards())
            QVERIFY(card->rect().contains(card->completeButton()->geometry()));
        const QString name = QStringLiteral("monitor_%1_%2").arg(size.width() >= 1400 ? "wide" : "narrow", dark ? "dark" : "light");
        f->harness().save(name);
        f->tap(QStringLiteral("filterKitchen"));
        f->harness().save(name + QStringLiteral("_kitchen"));
        // The empty state is reached through a normal refresh, so it replaces cards that were on
        // the screen instead of being shown on opening.
        setCarts(Json::array());
        advance(5s);
        QVERIFY(f->shown(QStringLiteral("monitorEmpty")));
        f->harness().save(name + QStringLiteral("_empty"));
    }
};

VPOS_TEST_MAIN(KitchenMonitorScreenTest)
#include "test_kitchen_monitor_screen.moc"
