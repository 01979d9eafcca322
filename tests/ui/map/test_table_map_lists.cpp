// The table map's lists and menus in the real map screen: a long press on an
// occupied table opens its seat menu (a free one has none), the open-tables
// view with its totals and section chips (a chosen section without tables
// left falls back to all), the pre-order filter menus of the section header
// with their stored choices, the customer section's "Neuer Kunde" and long
// press, and a list's search that ends when the list leaves the screen.
#include "core/utils/currency_format.h"
#include "features/map/presentation/create_customer_dialog.h"
#include "features/map/presentation/customer_list_view.h"
#include "features/map/presentation/open_tables_list.h"
#include "features/map/presentation/pre_order_list.h"
#include "features/map/presentation/widgets/qr_order_announcement.h"
#include "features/map/presentation/widgets/seat_press.h"
#include "features/map/presentation/widgets/seat_tile_grid.h"
#include "shared/widgets/bottom_sheet.h"

#include "map_lists_fixture.h"
#include "snack_bar_checks.h"
#include "touch_checks.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

Json lineAt(const char* name, int quantity, double price, const QDateTime& at)
{
    Json line = MapListsFixture::line(name, quantity, price);
    line["addedAt"] = at.toUTC().toString(Qt::ISODateWithMs).toStdString();
    return line;
}

Json preOrder(const char* key, const char* name, const QDateTime& due, const char* status, const char* seatId)
{
    return Json{{"id", std::string("/seat/") + key},
                {"name", name},
                {"section", "/section/wien-pre-orders-bookings"},
                {"active", true},
                {"preOrderId", std::string("/pre-order/") + key},
                {"preOrderStatus", status},
                {"preOrderScheduledFor", due.toUTC().toString(Qt::ISODate).toStdString()},
                {"preOrderItemCount", 1},
                {"preOrderSeatId", seatId}};
}

}  // namespace

class TableMapListsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MapListsFixture> m;

    QDateTime now() const { return m->f->platform.clock().now(); }
    QWidget* window() const { return m->f->page()->window(); }
    template <class T = QWidget>
    T* inWindow(const QString& name = QString()) const
    {
        for (T* w : window()->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void waitInWindow(const QString& name) const
    {
        waitFor([&] { return inWindow(name) != nullptr; }, QStringLiteral("\"") + name + QStringLiteral("\" shown"));
        m->f->harness().settle(30);
    }
    void tapInWindow(const QString& name)
    {
        waitInWindow(name);
        QTest::mouseClick(inWindow<QAbstractButton>(name), Qt::LeftButton);
    }
    // Holds a finger on the widget until the long press fires.
    void hold(QWidget* target)
    {
        const QPoint at = target->rect().center();
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        m->f->platform.clock().advance(std::chrono::milliseconds(SeatPress::kLongPressMs));
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        m->f->harness().settle(30);
    }
    // Lets the 5-second refresh read the map again and waits until its
    // answer has landed: the read has reached the back end and the map is
    // no longer loading (a fixed pause lost that race on a busy machine).
    void refresh()
    {
        const QString mapData = QStringLiteral("/api/pos/map-data");
        const int before = m->requestsTo(mapData);
        m->f->platform.clock().advance(5s);
        m->waitForRequests(mapData, before + 1);
        m->waitForMap();
    }
    // Leaves the order page that a test ended on once its presence report
    // has arrived, and gives its withdrawal time to be answered, so that no
    // request is on its way when the back end goes.
    void leaveOrderPage()
    {
        auto presence = [&](const char* method) {
            for (const Request& r : m->f->backend.requestsTo("/api/pos/seat-presence"))
                if (r.method == method)
                    return true;
            return false;
        };
        waitFor([&] { return presence("POST"); }, QStringLiteral("the order page's presence report"));
        m->f->harness().settle(100);
        m->f->router()->go(QStringLiteral("/map/wien"));
        waitFor([&] { return presence("DELETE"); }, QStringLiteral("the order page's presence withdrawn"));
        m->f->harness().settle(100);
    }
    void addSection(const char* id, const char* name)
    {
        m->f->data.mapData["wien"]["sections"].push_back(Json{{"id", id}, {"name", name}});
    }

private Q_SLOTS:
    void init() { m = std::make_unique<MapListsFixture>(); }
    void cleanup() { m.reset(); }

    void longPressOpensTheSeatMenu()
    {
        m->f->backend.carts().addCart("/seat/t1", "/branch/wien",
                                      Json::array({MapListsFixture::line("Bier", 3, 2.5), MapListsFixture::line("Brot", 1, 1.25)}));
        m->start();
        m->f->tap(QStringLiteral("section-/section/stube"));
        hold(m->f->find(QStringLiteral("seat-/seat/t1")));
        waitInWindow(QStringLiteral("seatMenu"));
        QCOMPARE(inWindow<QLabel>(QStringLiteral("seatMenuTitle"))->text(), QStringLiteral("Tisch T1"));
        QCOMPARE(inWindow<QLabel>(QStringLiteral("seatMenuTotal"))->text(), QStringLiteral("€ 8.75"));
        m->f->harness().save(QStringLiteral("seat_menu_light"));
        m->f->setDark(true);
        m->f->harness().settle(50);
        m->f->harness().save(QStringLiteral("seat_menu_dark"));
        m->f->setDark(false);

        // "Tisch umbuchen" leads on to the picker of the other tables.
        tapInWindow(QStringLiteral("seatMenuTransfer"));
        waitInWindow(QStringLiteral("transferDialog"));
        m->f->harness().save(QStringLiteral("transfer_picker_light"));
        QTest::keyClick(inWindow(QStringLiteral("transferDialog")), Qt::Key_Escape);
        waitFor([&] { return !inWindow(QStringLiteral("transferDialog")); }, QStringLiteral("the picker closed"));

        // A free table has no menu: holding it is a tap that opens it.
        hold(m->f->find(QStringLiteral("seat-/seat/t2")));
        QVERIFY(!inWindow(QStringLiteral("seatMenu")));
        m->f->waitForLocation(QStringLiteral("/order/wien/t2"));
        leaveOrderPage();
    }

    void openTablesList()
    {
        const QDateTime t = now();
        m->f->backend.carts().addCart("/seat/t1", "/branch/wien", Json::array({lineAt("Bier", 2, 4.5, t.addSecs(-3600))}));
        m->f->backend.carts().addCart("/seat/b1", "/branch/wien",
                                      Json::array({lineAt("Wein", 1, 1000, t.addSecs(-600)), lineAt("Brot", 1, 234.5, t.addSecs(-60))}));
        m->f->backend.carts().addCart("/seat/x9", "/branch/wien", Json::array({lineAt("Saft", 1, 3.0, t.addSecs(-1800))}));
        m->start();
        m->f->tap(QStringLiteral("viewMode-open"));
        auto* list = m->f->find<OpenTablesList>(QStringLiteral("openTablesList"));
        QVERIFY(list && list->isVisible());

        QStringList titles;
        for (OpenTableRow* row : list->rows())
            titles << row->content().title + QLatin1Char('/') + row->content().section;
        // Newest activity first; a table of an unknown section has no section line.
        QCOMPARE(titles, (QStringList{"B1/Bar", "X9/", "T1/Stube"}));
        QCOMPARE(list->countText(), QStringLiteral("3 Tische offen"));
        QCOMPARE(list->totalText(), formatCurrencyDeAt(1246.5));
        QCOMPARE(list->rows().front()->content().amount, QStringLiteral("EUR\u00A01\u00A0234,50"));
        QCOMPARE(list->rows().front()->content().positions, QStringLiteral("2 Pos."));
        QCOMPARE(list->rows().front()->content().activity, t.addSecs(-60).toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        QStringList chips;
        for (auto* chip : list->findChildren<QAbstractButton*>())
            if (chip->objectName().startsWith(QStringLiteral("roomGroup-")))
                chips << chip->text();
        QCOMPARE(chips, (QStringList{"Alle", "Bar", "Stube"}));
        m->f->harness().save(QStringLiteral("open_tables_light"));
        m->f->setDark(true);
        m->f->harness().settle(50);
        m->f->harness().save(QStringLiteral("open_tables_dark"));
        m->f->setDark(false);

        // A section chip narrows the count and the total.
        QTest::mouseClick(list->findChild<QAbstractButton*>(QStringLiteral("roomGroup-/section/stube")), Qt::LeftButton);
        m->f->harness().settle(30);
        QCOMPARE(list->countText(), QStringLiteral("1 Tische offen"));
        QCOMPARE(list->totalText(), QStringLiteral("EUR\u00A09,00"));
        QCOMPARE(list->rows().size(), std::size_t(1));

        // The parlour's table is paid elsewhere: the list falls back to all, chips and all.
        const QString t1Cart = QString::fromStdString(m->f->backend.carts().openCartOfSeat("/seat/t1")->at("id").get<std::string>());
        m->f->backend.carts().writeCart(t1Cart, Json::array(), QStringLiteral("completed"));
        refresh();
        QCOMPARE(list->countText(), QStringLiteral("2 Tische offen"));
        QCOMPARE(list->filter(), QStringLiteral("all"));
        QVERIFY(list->findChild<QAbstractButton*>(QStringLiteral("roomGroup-all"))->isVisible());

        // A tap on a row opens the table.
        QTest::mouseClick(list->rows().front(), Qt::LeftButton);
        m->f->waitForLocation(QStringLiteral("/order/wien/b1"));
        leaveOrderPage();
    }

    // A guest's QR order is announced over the open tables: the bar stays,
    // and the list ends above it, so its last rows can be scrolled into sight.
    void aQrOrderBarLeavesTheListsEndFree_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("narrow") << QSize(420, 800);
    }
    void aQrOrderBarLeavesTheListsEndFree()
    {
        QFETCH(QSize, size);
        const QDateTime t = now();
        for (const char* seat : {"/seat/t1", "/seat/t2", "/seat/t3", "/seat/b1", "/seat/x9"})
            m->f->backend.carts().addCart(seat, "/branch/wien", Json::array({lineAt("Bier", 2, 4.5, t.addSecs(-600))}));
        m->start(size);
        m->f->tap(QStringLiteral("viewMode-open"));
        auto* list = m->f->find<OpenTablesList>(QStringLiteral("openTablesList"));
        QVERIFY(list && list->isVisible());
        NewQrOrderInfo order{.cartId = QStringLiteral("/cart/9"), .seatId = QStringLiteral("/seat/t2"), .seatName = QStringLiteral("T2")};
        order.items.push_back(CartItem{.productId = QStringLiteral("/product/radler"), .productName = QStringLiteral("Radler"),
                                       .quantity = 1, .orderedViaQR = true});
        tablemap::announceQrOrder(m->f->page(), order, [] {});
        waitFor([&] { return SnackBarHost::of(window())->current() != nullptr; }, QStringLiteral("the QR order bar"));
        m->f->harness().settle(50);
        // Scrolled to the end, the last row is in sight above the bar.
        for (auto* area : list->findChildren<QScrollArea*>())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        m->f->harness().settle(30);
        QCOMPARE(coveredBySnackBar(window()), QStringList());
        OpenTableRow* last = list->rows().back();
        const QRect lastRow(last->mapTo(window(), QPoint(0, 0)), last->size());
        QVERIFY(lastRow.bottom() < SnackBarHost::of(window())->geometry().top());
        QVERIFY(!last->visibleRegion().isEmpty());
        const QString variant = QLatin1String(QTest::currentDataTag());
        m->f->harness().save(QStringLiteral("open_tables_qr_bar_%1_light").arg(variant));
        m->f->setDark(true);
        m->f->harness().settle(50);
        m->f->harness().save(QStringLiteral("open_tables_qr_bar_%1_dark").arg(variant));
        m->f->setDark(false);
    }

    // Every tap on the map, its header and its lists takes a finger: the
    // view modes, the sections, the open tables, the seat menu (the section
    // header's buttons: with the pre-orders and the customers below).
    void everyTapIsTouchSized_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("narrow") << QSize(420, 800);
    }
    void everyTapIsTouchSized()
    {
        QFETCH(QSize, size);
        m->f->backend.carts().addCart("/seat/t1", "/branch/wien", Json::array({MapListsFixture::line("Bier", 3, 2.5)}));
        m->start(size);
        auto check = [&](const QString& where) {
            m->f->harness().settle(30);
            const QStringList small = smallTouchTargets(window());
            QVERIFY2(small.isEmpty(), qPrintable(where + QStringLiteral(": ") + small.join(QStringLiteral(", "))));
        };
        m->f->tap(QStringLiteral("section-/section/stube"));
        check(QStringLiteral("tables"));
        m->f->tap(QStringLiteral("viewMode-open"));
        check(QStringLiteral("open tables"));
        m->f->tap(QStringLiteral("viewMode-grid"));
        hold(m->f->find(QStringLiteral("seat-/seat/t1")));
        waitInWindow(QStringLiteral("seatMenu"));
        check(QStringLiteral("seat menu"));
    }

    void noOpenTables()
    {
        m->start();
        m->f->tap(QStringLiteral("viewMode-open"));
        QVERIFY(m->f->shown(QStringLiteral("openTablesEmpty")));
        QVERIFY(!m->f->shown(QStringLiteral("openTablesHeader")));
    }

    void preOrderFilterMenus()
    {
        addSection("/section/wien-pre-orders-bookings", "Vorbestellungen");
        Json& seats = m->f->data.mapData["wien"]["seats"];
        seats.push_back(preOrder("p1", "Huber", now().addSecs(30 * 60), "pending", "/seat/t1"));
        seats.push_back(preOrder("p2", "Maier", now().addDays(3), "confirmed", "/seat/t2"));
        seats.push_back(preOrder("p3", "Koch", now().addDays(-2), "cancelled", "/seat/t3"));
        m->start();
        m->f->tap(QStringLiteral("section-/section/wien-pre-orders-bookings"));
        auto* list = m->f->find<PreOrderListView>(QStringLiteral("preOrderList"));
        QVERIFY(list && list->isVisible());
        QVERIFY(!m->f->shown(QStringLiteral("newCustomer")));
        QCOMPARE(list->headerText(), QStringLiteral("Bald fällig (1 Std.) · Offen — 1 Vorbestellung"));
        QCOMPARE(smallTouchTargets(window()), QStringList());

        // The time menu: everything.
        m->f->tap(QStringLiteral("preOrderTimeFilter"));
        waitInWindow(QStringLiteral("preOrderTimeMenu"));
        m->f->harness().save(QStringLiteral("pre_order_time_menu_light"));
        tapInWindow(QStringLiteral("choice-3"));
        waitFor([&] { return list->headerText().startsWith(QStringLiteral("Alle")); }, QStringLiteral("the filter applied"));
        QCOMPARE(list->headerText(), QStringLiteral("Alle · Offen — 2 Vorbestellungen"));
        QCOMPARE(m->f->platform.preferences().getString("pos-preorder-filter"), std::optional<QString>("all"));

        // The status menu: cancelled ones.
        m->f->tap(QStringLiteral("preOrderStatusFilter"));
        tapInWindow(QStringLiteral("choice-6"));
        waitFor([&] { return list->headerText().contains(QStringLiteral("Storniert")); }, QStringLiteral("the status filter"));
        QCOMPARE(list->headerText(), QStringLiteral("Alle · Storniert — 1 Vorbestellung"));
        QCOMPARE(m->f->platform.preferences().getString("pos-preorder-status-filter"), std::optional<QString>("cancelled"));

        // A day from the picker; dismissing a menu changes nothing.
        m->f->tap(QStringLiteral("preOrderStatusFilter"));
        tapInWindow(QStringLiteral("choice-7"));  // "Alle Status"
        m->f->tap(QStringLiteral("preOrderTimeFilter"));
        tapInWindow(QStringLiteral("choice-2"));
        waitInWindow(QStringLiteral("preOrderDatePicker"));
        const QDate day = now().addDays(3).toLocalTime().date();
        inWindow<QCalendarWidget>(QStringLiteral("datePickerCalendar"))->setSelectedDate(day);
        tapInWindow(QStringLiteral("datePickerOk"));
        const QString stored = QStringLiteral("date:") + day.toString(QStringLiteral("yyyy-MM-dd"));
        waitFor([&] { return m->f->platform.preferences().getString("pos-preorder-filter") == stored; },
                QStringLiteral("the day stored"));
        QCOMPARE(list->headerText(), day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" · Alle Status — 1 Vorbestellung"));
        m->f->tap(QStringLiteral("preOrderTimeFilter"));
        waitInWindow(QStringLiteral("preOrderTimeMenu"));
        QTest::keyClick(inWindow(QStringLiteral("preOrderTimeMenu")), Qt::Key_Escape);
        m->f->harness().settle(30);
        QCOMPARE(m->f->platform.preferences().getString("pos-preorder-filter"), std::optional<QString>(stored));
        m->f->harness().save(QStringLiteral("pre_order_list_light"));
    }

    void customerSection()
    {
        addSection("/section/wien-customers-bookings", "Kunden");
        Json& seats = m->f->data.mapData["wien"]["seats"];
        seats.push_back(MapListsFixture::seat("/seat/customer-7", "Firma Huber", "/section/wien-customers-bookings"));
        seats.push_back(MapListsFixture::seat("/seat/customer-8", "Eva Koch", "/section/wien-customers-bookings"));
        m->f->backend.carts().addCart("/seat/customer-7", "/branch/wien", Json::array({MapListsFixture::line("Kaffee", 2, 3.2)}));
        m->start();
        m->f->tap(QStringLiteral("section-/section/wien-customers-bookings"));
        QVERIFY(m->f->shown(QStringLiteral("customerList")));
        QVERIFY(!m->f->shown(QStringLiteral("preOrderTimeFilter")));
        QCOMPARE(smallTouchTargets(window()), QStringList());

        // With an open cart a long press opens the seat menu.
        hold(m->f->find(QStringLiteral("customer-/seat/customer-7")));
        waitInWindow(QStringLiteral("seatMenu"));
        QCOMPARE(inWindow<QLabel>(QStringLiteral("seatMenuTitle"))->text(), QStringLiteral("Tisch Firma Huber"));
        QTest::keyClick(inWindow(QStringLiteral("seatMenu")), Qt::Key_Escape);
        waitFor([&] { return !inWindow(QStringLiteral("seatMenu")); }, QStringLiteral("the menu closed"));

        m->f->tap(QStringLiteral("newCustomer"));
        waitFor([&] { return inWindow<CreateCustomerDialog>() != nullptr; }, QStringLiteral("the new-customer dialog"));
        QTest::keyClick(inWindow<CreateCustomerDialog>(), Qt::Key_Escape);
        waitFor([&] { return !inWindow<CreateCustomerDialog>(); }, QStringLiteral("the dialog closed"));

        // Without one there is no menu: holding the card is a tap that opens the customer.
        hold(m->f->find(QStringLiteral("customer-/seat/customer-8")));
        QVERIFY(!inWindow(QStringLiteral("seatMenu")));
        m->f->waitForLocation(QStringLiteral("/order/wien/customer-8"));
        leaveOrderPage();
    }

    // A search typed into the customer or the pre-order list survives the
    // refresh and ends when the list leaves the screen: back from the other
    // booking list, or from the open-tables view, it lists everything again.
    void listSearchEndsWithTheList_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("otherGroup");
        QTest::newRow("customers") << "__customers__" << "__pre-orders__";
        QTest::newRow("pre-orders") << "__pre-orders__" << "__customers__";
    }
    void listSearchEndsWithTheList()
    {
        QFETCH(QString, group);
        QFETCH(QString, otherGroup);
        addSection("/section/wien-pre-orders-bookings", "Vorbestellungen");
        addSection("/section/wien-customers-bookings", "Kunden");
        Json& seats = m->f->data.mapData["wien"]["seats"];
        seats.push_back(preOrder("p1", "Huber", now().addSecs(20 * 60), "pending", "/seat/t1"));
        seats.push_back(preOrder("p2", "Koch", now().addSecs(40 * 60), "pending", "/seat/t2"));
        seats.push_back(MapListsFixture::seat("/seat/customer-7", "Firma Huber", "/section/wien-customers-bookings"));
        seats.push_back(MapListsFixture::seat("/seat/customer-8", "Eva Koch", "/section/wien-customers-bookings"));
        m->start();
        const bool customers = group == QLatin1String("__customers__");
        // A list is made when its group is first chosen.
        CustomerListView* customerList = nullptr;
        PreOrderListView* preOrderList = nullptr;
        auto search = [&] { return customers ? customerList->search() : preOrderList->search(); };
        auto cards = [&] { return customers ? customerList->cards().size() : preOrderList->cards().size(); };
        auto listShown = [&] { return customers ? customerList->isVisible() : preOrderList->isVisible(); };

        m->f->tap(QStringLiteral("roomGroup-") + group);
        waitFor(
            [&] {
                customerList = m->f->find<CustomerListView>(QStringLiteral("customerList"));
                preOrderList = m->f->find<PreOrderListView>(QStringLiteral("preOrderList"));
                return (customers ? customerList != nullptr : preOrderList != nullptr) && listShown();
            },
            QStringLiteral("the list"));
        QCOMPARE(cards(), std::size_t(2));
        customers ? customerList->setSearch(QStringLiteral("huber")) : preOrderList->setSearch(QStringLiteral("huber"));
        m->f->harness().settle(20);
        QCOMPARE(cards(), std::size_t(1));
        refresh();
        QCOMPARE(search(), QStringLiteral("huber"));
        QCOMPARE(cards(), std::size_t(1));

        m->f->tap(QStringLiteral("roomGroup-") + otherGroup);
        m->f->tap(QStringLiteral("roomGroup-") + group);
        waitFor(listShown, QStringLiteral("the list again"));
        QCOMPARE(search(), QString());
        QCOMPARE(cards(), std::size_t(2));

        customers ? customerList->setSearch(QStringLiteral("koch")) : preOrderList->setSearch(QStringLiteral("koch"));
        m->f->harness().settle(20);
        m->f->tap(QStringLiteral("viewMode-open"));
        m->f->tap(QStringLiteral("viewMode-grid"));
        waitFor(listShown, QStringLiteral("the list after the open tables"));
        QCOMPARE(search(), QString());
        QCOMPARE(cards(), std::size_t(2));
    }
};

VPOS_TEST_MAIN(TableMapListsTest)
#include "test_table_map_lists.moc"
