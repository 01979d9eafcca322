// The table map in the till's window against the fake back end: what the
// wide and the narrow layout show, stored choices and their corrections, the
// 5-second refresh (tiles kept, stopped when the screen goes or the branch
// lands elsewhere), failures of the first load and of later refreshes, the
// kiosk and special-bookings landings, taps on tables and the view modes,
// the map's own drawer, guests' QR orders (announced, printed on the
// branch's printer and marked printed in the cart), a server slower than the
// refresh, a change of branch, and the map's dialogs when the map goes.
#include "core/auth/auth_provider.h"
#include "core/providers/map_provider.h"
#include "features/map/presentation/table_map_screen.h"
#include "features/map/presentation/widgets/interactive_floor_plan.h"
#include "features/map/presentation/widgets/map_header_bar.h"
#include "features/map/presentation/widgets/seat_tile_grid.h"
#include "features/settings/widgets/change_server_dialog.h"
#include "shared/routing/app_router.h"
#include "shared/screen/async_view.h"
#include "shared/widgets/error_widget.h"
#include "touch_checks.h"
#include "features/map/presentation/widgets/seat_press.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/pos_sidebar_drawer.h"
#include "shared/widgets/side_drawer.h"
#include "shared/widgets/snackbar_utils.h"

#include "await.h"
#include "fake_printer.h"
#include "test_main.h"
#include "ui/ui_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

std::string ago(int minutes, const QDateTime& now)
{
    return now.addSecs(-60 * minutes).toUTC().toString(Qt::ISODateWithMs).toStdString();
}

Json section(const char* key, const char* name, const char* roomGroup = nullptr, const char* groupName = nullptr)
{
    Json s = {{"id", std::string("/section/") + key}, {"name", name}, {"branch", "/branch/wien"}, {"active", true}};
    if (roomGroup)
        s["roomGroup"] = std::string("/rg/") + roomGroup;
    if (groupName)
        s["roomGroupName"] = groupName;
    return s;
}

Json seat(const char* key, const char* name, const char* sectionKey, double x = -1, double y = -1, const char* shape = nullptr)
{
    Json s = {{"id", std::string("/seat/") + key}, {"name", name}, {"active", true},
              {"section", std::string("/section/") + sectionKey}};
    if (x >= 0) {
        s["x"] = x;
        s["y"] = y;
        s["shape"] = shape ? shape : "circle";
    }
    return s;
}

Json cart(const char* seatKey, int minutes, const QDateTime& now, const char* staffId = "/staff/1")
{
    return {{"id", std::string("/cart/") + seatKey},
            {"seatId", std::string("/seat/") + seatKey},
            {"items", Json::array({{{"productId", "/product/bier"}, {"productName", "Bier"}, {"quantity", 2},
                                    {"price", 4.5}, {"tax", 20}, {"addedAt", ago(minutes, now)}}})},
            {"createdAt", ago(minutes, now)},
            {"updatedAt", ago(minutes, now)},
            {"status", "active"},
            {"staffId", staffId}};
}

// Wien: the garden and the parlour (with the bar) as room groups, a lounge
// without a room group, and the booking sections; tables of every age.
Json wienMap(const QDateTime& now)
{
    Json map = {{"branch", {{"id", "/branch/wien"}, {"name", "Wien"}, {"isKioskMode", false}}}};
    map["sections"] = Json::array({section("garten", "Gastgarten", "aussen", "Außenbereich"),
                                   section("stube", "Stube", "innen", "Innenbereich"), section("bar", "Bar", "innen"),
                                   section("lounge", "Lounge"), section("wien-pre-orders-bookings", "Vorbestellungen"),
                                   section("wien-customers-bookings", "Kunden"),
                                   section("wien-special-bookings", "Sonderbuchungen")});
    map["seats"] = Json::array({seat("g1", "G1", "garten", 0, 0), seat("g2", "G2", "garten", 2, 0, "rectangle"),
                                seat("g3", "Familientisch", "garten", 4, 1, "square"), seat("t1", "T1", "stube", 0, 0),
                                seat("t2", "T2", "stube", 2, 0), seat("t3", "T3", "stube", 4, 0), seat("t4", "T4", "stube"),
                                seat("t5", "T5", "stube"), seat("b1", "B1", "bar", 0, 3), seat("l1", "L1", "lounge"),
                                seat("special-personal-wien", "Personalessen", "wien-special-bookings")});
    map["carts"] = Json::array({cart("t1", 4, now), cart("t2", 42, now, "/staff/2"), cart("t3", 75, now), cart("g1", 12, now)});
    map["staff"] = Json::array({{{"id", "/staff/1"}, {"firstName", "Anna"}, {"lastName", "Berger"}},
                                {{"id", "/staff/2"}, {"firstName", "Max"}, {"lastName", "Mustermann"}}});
    map["floorPlanLines"] = Json::array({{{"id", "l1"}, {"roomGroup", "/rg/innen"}, {"startX", -1}, {"startY", -1},
                                          {"endX", 5}, {"endY", -1}, {"color", "#8D6E63"}, {"thickness", 6}}});
    return map;
}

}  // namespace

class TableMapScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiFixture> f;

    QDateTime now() const { return f->platform.clock().now(); }
    TableMapScreen* screen() const { return qobject_cast<TableMapScreen*>(f->page()); }
    int mapRequests() const { return int(f->backend.requestsTo(QStringLiteral("/api/pos/map-data")).size()); }
    QStringList visibleNames(const QString& prefix) const
    {
        QStringList names;
        for (QWidget* w : f->page()->findChildren<QWidget*>())
            if (w->objectName().startsWith(prefix) && w->isVisible())
                names << w->objectName().mid(prefix.size());
        return names;
    }
    QString counter() const { return f->find<MapHeaderBar>(QStringLiteral("mapHeaderBar"))->counterText(); }
    AsyncView::Face face() const { return f->find<AsyncView>(QStringLiteral("mapView"))->face(); }

    // Signs in to Wien and waits until the map is on screen.
    void openMap(QSize size = QSize(1280, 800))
    {
        f->start(size);
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        waitFor([this] { return screen() && screen()->renderCount() > 0; }, QStringLiteral("the map"));
        f->harness().settle(50);
    }
    void advance(std::chrono::milliseconds by)
    {
        f->platform.clock().advance(by);
        f->harness().settle(30);
    }
    // Ticks the refresh until `n` more requests were counted: a tick that
    // comes while the refresh before it is still on its way starts none.
    void refreshes(int n, const std::function<int()>& count, const QString& what)
    {
        const int target = count() + n;
        QElapsedTimer waited;
        waited.start();
        while (count() < target) {
            if (waited.elapsed() > 10000)
                failWait(what, 10000);
            advance(5s);
        }
    }
    // Requests to the path for one branch (by its key at the end of "branchId").
    int requestsOf(const char* path, const char* branchKey) const
    {
        int n = 0;
        for (const Request& r : f->backend.requestsTo(QString::fromLatin1(path)))
            n += r.queryValue(QStringLiteral("branchId")).endsWith(QLatin1String(branchKey));
        return n;
    }
    QString staleNote() const { return f->find<MapHeaderBar>(QStringLiteral("mapHeaderBar"))->staleNote(); }
    // The overlays open over the window (dialogs, sheets, menus).
    QList<Overlay*> openOverlays() const
    {
        QList<Overlay*> open;
        for (Overlay* o : f->app().findChildren<Overlay*>(QString(), Qt::FindDirectChildrenOnly))
            if (o->isOpen() && o->isVisible())
                open << o;
        return open;
    }
    // Holds the seat's tile until its long press opens the seat menu.
    void longPress(const QString& seatId)
    {
        auto* tile = f->find<QAbstractButton>(QStringLiteral("seat-") + seatId);
        QVERIFY(tile);
        const QPoint at = tile->rect().center();
        QTest::mousePress(tile, Qt::LeftButton, {}, at);
        f->platform.clock().advance(std::chrono::milliseconds(SeatPress::kLongPressMs));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, at);
    }
    // Taps a button of an overlay (they sit on the window, not on the page).
    void tapInWindow(const QString& name)
    {
        auto shownButton = [&]() -> QAbstractButton* {
            for (auto* b : f->app().findChildren<QAbstractButton*>(name))
                if (b->isVisible())
                    return b;
            return nullptr;
        };
        waitFor([&] { return shownButton() != nullptr; }, QStringLiteral("\"") + name + QStringLiteral("\" shown"));
        f->harness().settle(250);  // a sheet has slid in
        QTest::mouseClick(shownButton(), Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UiFixture>();
        f->setUser(Json::array({UiFixture::branch("wien", "Wien")}));
        f->setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
        f->data.mapData["wien"] = wienMap(f->platform.clock().now());
    }
    void cleanup() { f.reset(); }

    void wideMap()
    {
        openMap();
        QCOMPARE(f->location(), QStringLiteral("/map/wien"));
        // Room groups first by appearance, then the booking groups; the lounge belongs to every real group.
        QCOMPARE(visibleNames(QStringLiteral("roomGroup-")),
                 (QStringList{"/rg/aussen", "/rg/innen", "__pre-orders__", "__customers__", "__special-bookings__"}));
        QCOMPARE(visibleNames(QStringLiteral("section-")), (QStringList{"/section/lounge", "/section/garten"}));
        QCOMPARE(screen()->selectedSectionId(), std::optional<QString>(QStringLiteral("/section/lounge")));
        QCOMPARE(counter(), QStringLiteral("0/1"));
        QVERIFY(f->shown(QStringLiteral("staffName")));
        QVERIFY(f->shown(QStringLiteral("viewMode-plan")));
        QVERIFY(!f->shown(QStringLiteral("narrowStrips")));

        f->tap(QStringLiteral("roomGroup-/rg/innen"));
        // The sidebar picks the group's first table section.
        QCOMPARE(screen()->selectedSectionId(), std::optional<QString>(QStringLiteral("/section/stube")));
        QCOMPARE(visibleNames(QStringLiteral("seat-")), (QStringList{"/seat/t1", "/seat/t2", "/seat/t3", "/seat/t4", "/seat/t5"}));
        QCOMPARE(counter(), QStringLiteral("3/5"));
        QCOMPARE(f->platform.preferences().getString("pos-selected-roomgroup"), std::optional<QString>("/rg/innen"));
        f->harness().save(QStringLiteral("table_map_wide_light"));
        f->setDark(true);
        f->harness().settle(50);
        f->harness().save(QStringLiteral("table_map_wide_dark"));
    }

    // With the special bookings chosen the side bar keeps its width: a
    // tile's badge and bold name never push the column past the bar (the
    // name is cut instead), at the sizes a till runs in, light and dark.
    void sidebarKeepsItsWidth_data()
    { addTillSizeRows(); }
    void sidebarKeepsItsWidth()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        Json& sections = f->data.mapData["wien"]["sections"];
        sections.push_back(section("wien-special-bookings-haus", "Sonderbuchungen des Hauses"));
        Json& seats = f->data.mapData["wien"]["seats"];
        for (int i = 0; i < 12; ++i)
            seats.push_back(seat(qPrintable(QStringLiteral("special-probe-%1").arg(i)), "Verkostung", "wien-special-bookings-haus"));
        openMap(size);
        f->setDark(dark);
        f->tap(QStringLiteral("roomGroup-__special-bookings__"));
        f->harness().settle(50);
        const QString tag = QStringLiteral("%1x%2_%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
        f->harness().save(QStringLiteral("table_map_special_bookings_") + tag);
        QWidget* bar = f->find(QStringLiteral("mapSidebar"));
        if (size.width() < 800) {
            QVERIFY(!bar->isVisible());
            return;
        }
        QVERIFY(bar->isVisible());
        int tiles = 0;
        for (QWidget* tile : bar->findChildren<QWidget*>()) {
            if (!tile->isVisible() || !(tile->objectName().startsWith(QLatin1String("roomGroup-")) ||
                                        tile->objectName().startsWith(QLatin1String("section-"))))
                continue;
            const QRect box(tile->mapTo(bar, QPoint(0, 0)), tile->size());
            QVERIFY2(box.right() < bar->width(), qPrintable(tile->objectName() + QStringLiteral(" reaches %1 of %2").arg(box.right()).arg(bar->width())));
            ++tiles;
        }
        QVERIFY(tiles >= 7);  // five groups, two special sections
    }

    void narrowMap()
    {
        openMap(QSize(700, 800));
        QVERIFY(f->shown(QStringLiteral("narrowStrips")));
        QVERIFY(!f->shown(QStringLiteral("mapSidebar")));
        QVERIFY(!f->shown(QStringLiteral("staffName")));
        QVERIFY(f->shown(QStringLiteral("viewMode-grid")) && f->shown(QStringLiteral("viewMode-open")));
        QVERIFY(!f->shown(QStringLiteral("viewMode-plan")));

        // A narrow room-group chip takes the group's first section of any kind.
        f->tap(QStringLiteral("roomGroup-__special-bookings__"));
        QCOMPARE(screen()->selectedSectionId(), std::optional<QString>(QStringLiteral("/section/wien-special-bookings")));
        f->tap(QStringLiteral("roomGroup-/rg/innen"));
        f->tap(QStringLiteral("section-/section/stube"));
        QCOMPARE(f->platform.preferences().getString("pos-selected-section"), std::optional<QString>("/section/stube"));
        QVERIFY(f->shown(QStringLiteral("seat-/seat/t2")));
        f->harness().save(QStringLiteral("table_map_narrow_light"));
        f->setDark(true);
        f->harness().settle(50);
        f->harness().save(QStringLiteral("table_map_narrow_dark"));

        // The open tables take the whole body, without the chips.
        f->tap(QStringLiteral("viewMode-open"));
        QVERIFY(f->shown(QStringLiteral("openTables")));
        QVERIFY(!f->shown(QStringLiteral("narrowStrips")));
    }

    void logoAndDirectSale()
    {
        // A logo that cannot be loaded: logged, and a placeholder takes its place.
        f->data.companySettings = Json{{"id", "/company/1"}, {"companyName", "Gasthaus"}, {"logoUrl", "/uploads/logo.png"}};
        f->data.posSettings["wien"] =
            Json{{"id", "/pos-settings/wien"}, {"branchId", "/branch/wien"}, {"monitorEnabled", false}, {"erpEnabled", true}};
        openMap();
        f->waitForShown(QStringLiteral("directSale"));
        waitFor([this] { return f->find(QStringLiteral("companyLogo"))->property("placeholder").toBool(); },
                QStringLiteral("the logo's placeholder"));
        QVERIFY(f->shown(QStringLiteral("companyLogo")));
        QVERIFY(!f->logLines().filter(QStringLiteral("[TableMapScreen] Logo load error: ")).isEmpty());
        // The logo was asked for at the company-logo address, whatever the settings name.
        QVERIFY(!f->backend.requestsTo(QStringLiteral("/api/pos/company-logo")).empty());
        QVERIFY(f->backend.requestsTo(QStringLiteral("/uploads/logo.png")).empty());

        // 600 pixels leave no room for the logo; 601 do.
        f->app().resize(600, 800);
        f->harness().settle(50);
        QVERIFY(!f->shown(QStringLiteral("companyLogo")));
        f->app().resize(601, 800);
        f->harness().settle(50);
        QVERIFY(f->shown(QStringLiteral("companyLogo")));

        f->tap(QStringLiteral("directSale"));
        f->waitForLocation(QStringLiteral("/direct-sale/wien"));
        QVERIFY(f->router()->canPop());
    }

    void largeLogoIsKeptAtTheSizeItIsDrawn()
    {
        // A logo as a server may send it: 2400 x 800 pixels, 7.7 MB decoded.
        MapHeaderBar bar;
        bar.resize(1280, 64);
        bar.setWindowWidth(1280);
        QImage logo(2400, 800, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::darkGreen);
        bar.setLogo(logo);

        // Drawn 40 pixels high in its proportions...
        auto* label = bar.findChild<QLabel*>(QStringLiteral("companyLogo"));
        QVERIFY(label);
        const QPixmap shown = label->pixmap();
        QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(120, 40));
        // ...and the bar keeps no share of the full-size picture.
        QVERIFY(logo.isDetached());

        // A small logo is kept as it came.
        QImage small(90, 30, QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::darkGreen);
        bar.setLogo(small);
        QVERIFY(!small.isDetached());
        QCOMPARE(label->pixmap().deviceIndependentSize().toSize(), QSize(120, 40));
    }

    void storedChoicesThatNoLongerFit()
    {
        f->platform.preferences().setString("pos-selected-roomgroup", "/rg/abgerissen");
        f->platform.preferences().setString("pos-selected-section", "/section/stube");
        f->platform.preferences().setString("pos-view-mode", "list");
        openMap();
        // The vanished group gives way to the first; the parlour is not in it, so the lounge shows.
        QCOMPARE(screen()->selectedRoomGroupId(), std::optional<QString>(QStringLiteral("/rg/aussen")));
        QCOMPARE(screen()->selectedSectionId(), std::optional<QString>(QStringLiteral("/section/lounge")));
        QCOMPARE(screen()->viewMode(), QStringLiteral("grid"));
        // Corrections are not stored.
        QCOMPARE(f->platform.preferences().getString("pos-selected-roomgroup"), std::optional<QString>("/rg/abgerissen"));

        // The section the waiter chose goes away with a refresh: the first visible one takes its place.
        f->tap(QStringLiteral("roomGroup-/rg/innen"));
        f->tap(QStringLiteral("section-/section/bar"));
        Json map = wienMap(now());
        map["sections"].erase(2);
        f->data.mapData["wien"] = map;
        const int requests = mapRequests();
        advance(5s);
        waitFor([&] { return mapRequests() > requests && screen()->selectedSectionId() != QStringLiteral("/section/bar"); },
                QStringLiteral("the refresh without the bar"));
        QCOMPARE(screen()->selectedSectionId(), std::optional<QString>(QStringLiteral("/section/lounge")));
        QCOMPARE(f->platform.preferences().getString("pos-selected-section"), std::optional<QString>("/section/bar"));
    }

    void refreshKeepsTilesAndStopsWithTheScreen()
    {
        openMap();
        f->tap(QStringLiteral("roomGroup-/rg/innen"));
        auto* t5 = f->find<QAbstractButton>(QStringLiteral("seat-/seat/t5"));
        QVERIFY(t5);
        QCOMPARE(t5->accessibleName(), QStringLiteral("T5"));
        QVERIFY(screen()->isAutoRefreshActive());

        // Every 5 seconds the map is read again; a table taken meanwhile changes its tile, not the tiles.
        Json map = wienMap(now());
        map["carts"].push_back(cart("t5", 0, now()));
        f->data.mapData["wien"] = map;
        const int requests = mapRequests();
        advance(5s);
        waitFor([&] { return counter() == QStringLiteral("4/5"); }, QStringLiteral("the taken table"));
        QCOMPARE(mapRequests(), requests + 1);
        QCOMPARE(f->find<QAbstractButton>(QStringLiteral("seat-/seat/t5")), t5);
        advance(5s);
        waitFor([&] { return mapRequests() == requests + 2; }, QStringLiteral("the second refresh"));

        // Leaving the map ends the refresh.
        f->router()->go(QStringLiteral("/orders/wien"));
        f->waitForLocation(QStringLiteral("/orders/wien"));
        f->harness().settle(30);
        const int after = mapRequests();
        advance(15s);
        QCOMPARE(mapRequests(), after);
    }

    // A back-office screen opened over the map stays when the map's refresh
    // finds the branch turned into a kiosk; back on the map, the map goes on
    // to the kiosk's order screen.
    void aKioskRefreshWaitsForTheCoveredMap_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("expenses") << routes::expenses(QStringLiteral("wien"));
        QTest::newRow("invoice capture") << routes::invoiceCapture(QStringLiteral("wien"));
        QTest::newRow("day's closing") << routes::closing(QStringLiteral("wien"));
        QTest::newRow("shift closure") << routes::shiftClosure(QStringLiteral("wien"));
    }
    void aKioskRefreshWaitsForTheCoveredMap()
    {
        QFETCH(QString, location);
        openMap();
        QPointer<TableMapScreen> map = screen();
        QVERIFY(map->isAutoRefreshActive());
        f->router()->push(location);
        f->waitForLocation(location);
        QWidget* office = f->page();
        f->harness().settle(30);

        // Covered, the map goes on drawing what the refresh brings (and
        // checking for QR orders).
        Json taken = wienMap(now());
        taken["carts"].push_back(cart("t5", 0, now()));
        f->data.mapData["wien"] = taken;
        const int renders = map->renderCount();
        refreshes(1, [this] { return mapRequests(); }, QStringLiteral("the covered map's refresh"));
        waitFor([&] { return map->renderCount() > renders; }, QStringLiteral("the covered map drawn"));

        Json kiosk = wienMap(now());
        kiosk["branch"]["isKioskMode"] = true;
        f->data.mapData["wien"] = kiosk;
        // The covered map's refresh may still be on its way (its QR check):
        // ticks until the next one starts.
        refreshes(1, [this] { return mapRequests(); }, QStringLiteral("the refresh"));
        waitFor([&] { return map && map->findChild<QWidget*>(QStringLiteral("kioskRedirect"))->isVisibleTo(map); },
                QStringLiteral("the map's kiosk face"));
        f->harness().settle(100);
        QCOMPARE(f->location(), location);
        QCOMPARE(f->page(), office);
        QCOMPARE(f->router()->depth(), 2);

        f->router()->pop();
        f->waitForLocation(QStringLiteral("/order/wien/kiosk"));
    }

    void tapsOpenTheTable()
    {
        openMap();
        f->tap(QStringLiteral("roomGroup-/rg/innen"));
        f->tap(QStringLiteral("seat-/seat/t4"));
        f->waitForLocation(QStringLiteral("/order/wien/t4"));
    }

    void failures()
    {
        // The first load fails: the error view, and no refresh.
        f->backend.route("GET", "/api/pos/map-data", Response::error(500, QStringLiteral("kaputt")));
        f->start();
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        waitFor([this] { return screen() && face() == AsyncView::Face::Error; }, QStringLiteral("the error view"));
        QVERIFY(f->logLines().filter(QStringLiteral("[TableMapScreen] Error: ")).size() == 1);
        QVERIFY(f->logLines().filter(QStringLiteral("[TableMapScreen] Stack: ")).size() == 1);
        QVERIFY(!screen()->isAutoRefreshActive());
        const int requests = mapRequests();
        advance(10s);
        QCOMPARE(mapRequests(), requests);
        f->harness().save(QStringLiteral("table_map_error"));

        // "Server wechseln" opens the change-server dialog with the configured address.
        f->tap(QStringLiteral("actionButton"));
        waitFor([this] { return qobject_cast<ChangeServerDialog*>(OverlayDialog::topmost(&f->app())) != nullptr; },
                QStringLiteral("the change-server dialog"));
        auto* dialog = qobject_cast<ChangeServerDialog*>(OverlayDialog::topmost(&f->app()));
        QCOMPARE(dialog->urlField()->text(), f->backend.baseUrl());
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        waitFor([this] { return OverlayDialog::topmost(&f->app()) == nullptr; }, QStringLiteral("the dialog to close"));

        // The retry reads the map again; with an answer the map shows and the refresh starts.
        f->data.install(f->backend);
        f->tap(QStringLiteral("retryButton"));
        waitFor([this] { return face() == AsyncView::Face::Content; }, QStringLiteral("the map after the retry"));
        QVERIFY(screen()->isAutoRefreshActive());

        // A later refresh that fails shows the error view; the refresh goes on and brings the map back.
        f->backend.route("GET", "/api/pos/map-data", Response::error(503, QStringLiteral("Wartung")));
        advance(5s);
        waitFor([this] { return face() == AsyncView::Face::Error; }, QStringLiteral("the error view of the refresh"));
        QVERIFY(screen()->isAutoRefreshActive());
        f->data.install(f->backend);
        advance(5s);
        waitFor([this] { return face() == AsyncView::Face::Content; }, QStringLiteral("the map again"));
    }

    void landings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("kiosk branch") << "kiosk";
        QTest::newRow("map without sections") << "no sections";
        QTest::newRow("map without seats") << "no seats";
        QTest::newRow("only special bookings") << "special";
    }
    void landings()
    {
        QFETCH(QString, kind);
        Json map = wienMap(now());
        if (kind == QLatin1String("kiosk"))
            map["branch"]["isKioskMode"] = true;
        else if (kind == QLatin1String("no sections"))
            map["sections"] = Json::array();
        else if (kind == QLatin1String("no seats"))
            map["seats"] = Json::array();
        else
            map["sections"] = Json::array({section("wien-special-bookings", "Sonderbuchungen"),
                                           section("x-special-bookings", "Mehr")});
        f->data.mapData["wien"] = map;
        f->start();
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        if (kind == QLatin1String("special")) {
            f->waitForShown(QStringLiteral("specialBookingsLanding"));
            QVERIFY(!screen()->isAutoRefreshActive());
            const int requests = mapRequests();
            advance(10s);
            QCOMPARE(mapRequests(), requests);
            return;
        }
        f->waitForLocation(QStringLiteral("/order/wien/kiosk"));
    }

    void viewModes()
    {
        openMap();
        f->tap(QStringLiteral("roomGroup-/rg/innen"));
        f->tap(QStringLiteral("viewMode-plan"));
        QCOMPARE(f->platform.preferences().getString("pos-view-mode"), std::optional<QString>("plan"));
        // The plan: room-group chips above it, no side bar, the tables of the whole room group.
        QVERIFY(f->shown(QStringLiteral("planRoomGroups")));
        QVERIFY(!f->shown(QStringLiteral("mapSidebar")));
        QVERIFY(!f->shown(QStringLiteral("sectionHeader")));
        auto* plan = f->find<InteractiveFloorPlan>(QStringLiteral("InteractiveFloorPlan"));
        QVERIFY(plan && plan->isVisible());
        QStringList drawn;
        for (const auto& marker : plan->scene().markers)
            drawn << marker.seatId;
        QCOMPARE(drawn, (QStringList{"/seat/t1", "/seat/t2", "/seat/t3", "/seat/b1"}));
        f->harness().save(QStringLiteral("table_map_plan_light"));
        f->setDark(true);
        f->harness().settle(50);
        f->harness().save(QStringLiteral("table_map_plan_dark"));
        f->setDark(false);

        // Another room group keeps the chosen section; the parlour is not in the garden, so the
        // first visible section (the lounge) shows.
        f->tap(QStringLiteral("roomGroup-/rg/aussen"));
        QCOMPARE(screen()->selectedSectionId(), std::optional<QString>(QStringLiteral("/section/lounge")));
        QVERIFY(plan->isVisible());

        // A tap on a marker opens the table.
        const QPointF g1 = tablemap::markerOnScreen(plan->scene().markers[0], plan->stretch()).boundingRect().center();
        QTest::mouseClick(plan, Qt::LeftButton, {}, g1.toPoint());
        f->waitForLocation(QStringLiteral("/order/wien/g1"));
    }

    void theMapsOwnDrawer()
    {
        openMap();
        // The faces and lists of special room groups are made when first
        // shown (each widget under the style sheet holds caches of its own,
        // hidden or not); the drawer is made after the first frame.
        f->harness().settle(50);
        for (const char* hidden : {"specialBookingsLanding", "specialBookingsList", "preOrderList", "customerList"})
            QVERIFY2(!f->find(QString::fromLatin1(hidden)), hidden);
        QVERIFY(f->find(QStringLiteral("PosSidebarDrawer")));
        f->tap(QStringLiteral("staffChip"));
        f->waitForShown(QStringLiteral("drawerLogout"));
        // No special bookings, nothing highlighted.
        QVERIFY(!f->find(QStringLiteral("drawerSpecialBookings")));
        const QStringList entries = visibleNames(QStringLiteral("drawer"));
        for (const char* name : {"Clock", "Orders", "Monitor", "Expenses", "ShiftClosure", "Closing", "Admin", "Settings",
                                 "SwitchStaff", "SwitchBranch", "Logout"})
            QVERIFY2(entries.contains(QString::fromLatin1(name)), name);
        for (auto* tile : f->page()->findChildren<QAbstractButton*>())
            QVERIFY2(!tile->property("selected").toBool(), qPrintable(tile->objectName()));
        f->harness().settle(300);  // the drawer has slid in
        f->harness().save(QStringLiteral("table_map_drawer"));
        f->tap(QStringLiteral("drawerOrders"));
        f->waitForLocation(QStringLiteral("/orders/wien"));
    }

    void qrOrders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("announced, printed and marked") << "shown";
        QTest::newRow("the map is left while the ticket prints") << "left";
        QTest::newRow("kiosk branch: no check") << "kiosk";
    }
    void qrOrders()
    {
        QFETCH(QString, kind);
        // The branch prints on a network printer; its details may come late.
        FakeNetworkPrinter printer;
        QVERIFY(printer.isReady());
        const int detailsDelay = kind == QLatin1String("left") ? 500 : 0;
        f->backend.route("GET", "/api/pos/branch/*", [&printer, detailsDelay](const Request&) {
            Response r = Response::json(Json{{"id", "/branch/wien"},
                                             {"printer", {{"ipAddress", printer.address().toStdString()},
                                                          {"port", printer.port()}}}});
            r.delayMs = detailsDelay;
            return r;
        });
        // A guest of T4 ordered two radlers by QR code.
        backend::CartStore& store = f->backend.carts();
        f->data.cartStore = &store;
        const Json qrCart = store.addCart(QStringLiteral("/seat/t4"), QStringLiteral("/branch/wien"),
                                          Json::array({{{"productId", "/product/radler"}, {"productName", "Radler"},
                                                        {"quantity", 2}, {"price", 4.2}, {"tax", 20},
                                                        {"orderedViaQR", true}}}));
        const QString cartId = QString::fromStdString(qrCart["id"].get<std::string>());
        auto printedQuantity = [&] {
            const Json items = store.cart(cartId)->at("items");
            return items[0].value("printedQuantity", 0);
        };
        if (kind == QLatin1String("kiosk")) {
            Json map = wienMap(now());
            map["branch"]["isKioskMode"] = true;
            f->data.mapData["wien"] = map;
        }
        f->start();
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        SnackBarHost* host = SnackBarHost::of(&f->app());

        if (kind == QLatin1String("kiosk")) {
            f->waitForLocation(QStringLiteral("/order/wien/kiosk"));
            f->harness().settle(200);
            QVERIFY(!host->current());
            QCOMPARE(printer.connectionCount(), 0);
            QCOMPARE(printedQuantity(), 0);
            return;
        }

        waitFor([&] { return host->current() != nullptr; }, QStringLiteral("the QR announcement"));
        advance(200ms);  // the two haptic pulses
        QVERIFY(host->current()->findChild<QLabel*>(QStringLiteral("qrOrderTitle"))->text().contains(QStringLiteral("T4")));
        if (kind == QLatin1String("left")) {
            // "Anzeigen" at once: the map goes before the printer is known; the ticket prints all the same.
            host->current()->triggerAction();
            f->waitForLocation(QStringLiteral("/order/wien/t4"));
            QVERIFY(!screen());
        }
        QVERIFY(printer.waitForJobs(1));
        waitFor([&] { return printedQuantity() == 2; }, QStringLiteral("the QR line marked printed"));
        if (kind == QLatin1String("left"))
            return;

        // Later refreshes neither announce nor print the order again.
        refreshes(2, [this] { return mapRequests(); }, QStringLiteral("two refreshes"));
        f->harness().settle(100);
        QCOMPARE(host->queued(), 0);
        QCOMPARE(int(printer.jobs().size()), 1);

        // "Anzeigen" opens the table's order page in place of the map.
        host->current()->triggerAction();
        f->waitForLocation(QStringLiteral("/order/wien/t4"));
        QVERIFY(!host->current());
    }

    // One till, two branches, one memory of QR orders: a Wien order whose
    // marking in the cart failed is neither announced nor printed again when
    // the till comes back to Wien after showing Graz.
    void qrOrdersOfOneBranchStayKnownOnAnother()
    {
        FakeNetworkPrinter printer;
        QVERIFY(printer.isReady());
        f->backend.route("GET", "/api/pos/branch/*", [&printer](const Request& r) {
            return Response::json(Json{{"id", "/branch/" + r.path.section(QLatin1Char('/'), -1).toStdString()},
                                       {"printer", {{"ipAddress", printer.address().toStdString()}, {"port", printer.port()}}}});
        });
        backend::CartStore& store = f->backend.carts();
        f->data.cartStore = &store;
        store.addCart(QStringLiteral("/seat/t4"), QStringLiteral("/branch/wien"),
                      Json::array({{{"productId", "/product/radler"}, {"productName", "Radler"}, {"quantity", 2},
                                    {"price", 4.2}, {"tax", 20}, {"orderedViaQR", true}}}));
        // The marking in the cart fails: only the till's memory knows the ticket printed.
        f->backend.route("PUT", "/api/pos/cart", Response::error(500, QStringLiteral("kaputt")));
        f->setUser(Json::array({UiFixture::branch("wien", "Wien"), UiFixture::branch("graz", "Graz")}));
        f->setStaff("graz", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
        Json graz = wienMap(now());
        graz["branch"] = {{"id", "/branch/graz"}, {"name", "Graz"}, {"isKioskMode", false}};
        f->data.mapData["graz"] = graz;
        auto switchTo = [&](const char* key) {
            auto auth = f->container().notifier(authStateProvider);
            await(auth->clearBranchAndStaffSelection());
            await(auth->selectBranch(QStringLiteral("/branch/") + QLatin1String(key)));
            await(auth->selectStaff(QStringLiteral("/staff/1")));
            f->waitForLocation(QStringLiteral("/map/") + QLatin1String(key));
            // Two refreshes of the branch's map, each followed by its QR check.
            refreshes(2, [&] { return requestsOf("/api/pos/map-data", key); }, QStringLiteral("two refreshes of ") + key);
            f->harness().settle(200);
        };

        f->start();
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        SnackBarHost* host = SnackBarHost::of(&f->app());
        waitFor([&] { return host->current() != nullptr; }, QStringLiteral("the QR announcement"));
        QVERIFY(printer.waitForJobs(1));
        waitFor([&] { return !f->logLines().filter(QStringLiteral("Error marking QR items as printed")).isEmpty(); },
                QStringLiteral("the failed marking"));

        switchTo("graz");
        switchTo("wien");
        QCOMPARE(host->queued(), 0);
        QCOMPARE(int(printer.jobs().size()), 1);
        QVERIFY(f->platform.preferences().getString(QStringLiteral("qr_notified_quantities")).value_or(QString()).contains(QStringLiteral("radler")));
    }

    void leavingWhileTheMapLoads()
    {
        // The map answers late; the screen goes meanwhile: nothing of it may run after.
        f->backend.route("GET", "/api/pos/map-data", [this](const Request&) {
            Response r = Response::json(wienMap(now()));
            r.delayMs = 1500;
            return r;
        });
        f->start();
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        f->harness().settle(300);  // the sign-in has settled; the map is still on its way
        QVERIFY(screen());
        QCOMPARE(face(), AsyncView::Face::Loading);
        QPointer<TableMapScreen> map = screen();
        f->router()->go(QStringLiteral("/orders/wien"));
        f->waitForLocation(QStringLiteral("/orders/wien"));
        waitFor([&] { return map.isNull(); }, QStringLiteral("the map page to go"));
        f->harness().settle(1500);
        QCOMPARE(f->location(), QStringLiteral("/orders/wien"));
    }
    // Against a server slower than the refresh, a tick waits for the load on
    // its way instead of starting another that would drop its answer: one
    // request, and its answer shows. A map the server has not renewed for
    // more than a minute says so in its header, until the next answer.
    void aSlowServerIsWaitedForAndAnOldMapSaysSo()
    {
        openMap();
        f->tap(QStringLiteral("roomGroup-/rg/innen"));
        QCOMPARE(staleNote(), QString());
        // From now on the server takes 2.5 seconds; meanwhile T5 was taken.
        Json map = wienMap(now());
        map["carts"].push_back(cart("t5", 0, now()));
        f->backend.route("GET", "/api/pos/map-data", [map](const Request&) {
            Response r = Response::json(map);
            r.delayMs = 2500;
            return r;
        });
        const int requests = mapRequests();
        advance(5s);
        waitFor([&] { return mapRequests() == requests + 1; }, QStringLiteral("the refresh's request"));
        // Four more ticks while it runs (20 s, within the client's time-out): no second request.
        for (int i = 0; i < 4; ++i)
            advance(5s);
        f->harness().settle(200);
        QCOMPARE(mapRequests(), requests + 1);
        waitFor([&] { return counter() == QStringLiteral("4/5"); }, QStringLiteral("the slow answer on the map"));
        QCOMPARE(mapRequests(), requests + 1);
        QCOMPARE(face(), AsyncView::Face::Content);

        // The next load; two minutes pass without its answer (the clock moves
        // on while the request waits): the header tells how old the map is.
        advance(5s);
        waitFor([&] { return mapRequests() == requests + 2; }, QStringLiteral("the next request"));
        f->platform.clock().setNow(now().addSecs(120));
        advance(5s);
        QCOMPARE(mapRequests(), requests + 2);
        QCOMPARE(staleNote(), QStringLiteral("Stand: vor 2 Min. – keine Antwort vom Server"));
        QVERIFY(f->shown(QStringLiteral("mapStaleNote")));
        QVERIFY(f->find(QStringLiteral("mapStaleNote"))->width() > 300);
        f->harness().save(QStringLiteral("table_map_stale_light"));
        f->setDark(true);
        f->harness().settle(50);
        f->harness().save(QStringLiteral("table_map_stale_dark"));
        f->app().resize(360, 800);
        f->harness().settle(50);
        f->harness().save(QStringLiteral("table_map_stale_narrow"));
        QVERIFY(f->shown(QStringLiteral("mapStaleNote")));

        // The answer comes: the note goes.
        waitFor([&] { return staleNote().isEmpty(); }, QStringLiteral("the note to go with the answer"));
        QVERIFY(!f->shown(QStringLiteral("mapStaleNote")));
    }

    // After "Standort wechseln" the map of the new branch offers
    // "Direktverkauf" only once that branch's till settings have come: the
    // previous branch's settings, which allowed it, do not count meanwhile.
    void directSaleWaitsForTheNewBranchsSettings()
    {
        f->setUser(Json::array({UiFixture::branch("wien", "Wien"), UiFixture::branch("graz", "Graz")}));
        f->setStaff("graz", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
        Json graz = wienMap(now());
        graz["branch"] = {{"id", "/branch/graz"}, {"name", "Graz"}, {"isKioskMode", false}};
        f->data.mapData["graz"] = graz;
        // Both branches sell directly; Graz's settings take 1.5 seconds.
        f->backend.route("GET", "/api/pos/settings", [](const Request& r) {
            const QString branch = r.queryValue(QStringLiteral("branchId"));
            Response answer = Response::json(Json{{"id", "/pos-settings/1"}, {"branchId", branch.toStdString()},
                                                  {"monitorEnabled", false}, {"erpEnabled", true}});
            if (branch.endsWith(QLatin1String("graz")))
                answer.delayMs = 1500;
            return answer;
        });
        openMap();
        f->waitForShown(QStringLiteral("directSale"));

        f->tap(QStringLiteral("staffChip"));
        f->tap(QStringLiteral("drawerSwitchBranch"));
        f->tap(QStringLiteral("branch-/branch/graz"));
        f->tap(QStringLiteral("staff-/staff/1"));
        f->waitForLocation(QStringLiteral("/map/graz"));
        waitFor([&] { return screen() && screen()->renderCount() > 0 && requestsOf("/api/pos/settings", "graz") == 1; },
                QStringLiteral("the map of Graz asking for its settings"));
        // While Graz's answer is on its way, no button; Wien's settings are not Graz's.
        for (int i = 0; i < 10; ++i) {
            f->harness().settle(50);
            QVERIFY(!f->shown(QStringLiteral("directSale")));
        }
        f->waitForShown(QStringLiteral("directSale"));
    }

    // The map's dialogs and menus close when the map goes (here: another
    // page replaces it), instead of staying over the next page with buttons
    // that do nothing; the flow behind them ends without acting.
    void dialogsCloseWithTheMap_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("seat menu") << "seatMenu";
        QTest::newRow("clearing confirmation") << "clearSeatDialog";
        QTest::newRow("transfer picker") << "transferDialog";
        QTest::newRow("pre-order time filter") << "preOrderTimeMenu";
        QTest::newRow("pre-order status filter") << "preOrderStatusMenu";
    }
    void dialogsCloseWithTheMap()
    {
        QFETCH(QString, dialog);
        openMap();
        if (dialog.startsWith(QLatin1String("preOrder"))) {
            f->tap(QStringLiteral("roomGroup-__pre-orders__"));
            f->tap(QStringLiteral("section-/section/wien-pre-orders-bookings"));
            f->tap(dialog == QLatin1String("preOrderTimeMenu") ? QStringLiteral("preOrderTimeFilter")
                                                               : QStringLiteral("preOrderStatusFilter"));
        } else {
            f->tap(QStringLiteral("roomGroup-/rg/innen"));
            longPress(QStringLiteral("/seat/t1"));
            if (dialog == QLatin1String("clearSeatDialog"))
                tapInWindow(QStringLiteral("seatMenuClear"));
            else if (dialog == QLatin1String("transferDialog"))
                tapInWindow(QStringLiteral("seatMenuTransfer"));
        }
        waitFor([&] { return openOverlays().size() == 1 && openOverlays().front()->objectName() == dialog; },
                QStringLiteral("the ") + dialog + QStringLiteral(" open"));
        const QPointer<Overlay> open = openOverlays().front();

        f->router()->go(QStringLiteral("/orders/wien"));
        f->waitForLocation(QStringLiteral("/orders/wien"));
        waitFor([&] { return open.isNull(); }, QStringLiteral("the ") + dialog + QStringLiteral(" to close and go"));
        QVERIFY(openOverlays().isEmpty());
        f->harness().settle(100);
        QCOMPARE(f->location(), QStringLiteral("/orders/wien"));
        QVERIFY(f->backend.requestsTo(QStringLiteral("/api/pos/cart/clear-seat")).empty());
    }
};

VPOS_TEST_MAIN(TableMapScreenTest)
#include "test_table_map_screen.moc"
