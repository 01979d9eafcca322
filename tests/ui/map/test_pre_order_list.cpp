// The pre-order list on the fake clock in Vienna's time zone: what it lists
// before and after local midnight, its cards, and a tap that loads a
// pre-order into its seat's cart, polls the cart and opens the order page;
// a failed load is shown and opens nothing; a second tap starts nothing.
#include "features/map/presentation/pre_order_list.h"

#include "core/json/json_writer.h"
#include "map_lists_fixture.h"
#include "test_main.h"

#include <QtTest>

#include <ctime>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// Builds pre-orders as map seats, shows them in a PreOrderListView on the map page and reads back
// the cards, the requests and the page that opens. show() stores the seats in the test and
// refresh() hands pointers to them to the view, which takes the time of day from the fixture's
// clock. Times are written as Vienna wall time and passed on as UTC, which holds only after
// initTestCase() has set the zone. A tap either loads the pre-order into a cart and opens the
// order page or shows the details.
QDateTime local(int day, int hour, int minute, int month = 3)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime);
}

// UTC text with milliseconds, as the seats carry it. 00:10 on 15 March in Vienna becomes
// 2026-03-14T23:10:00.000Z, so the date in the text can be the day before the local one.
QString utc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// One short id gives both the seat's id and the pre-order's. Without a due time the field stays
// unset. Table and customer stay unset too, and such a pre-order only shows its details until a
// test adds one of them.
Seat preOrder(QString id, QString name, std::optional<QDateTime> due, QString status = QStringLiteral("confirmed"))
{
    Seat s;
    s.id = QStringLiteral("/seat/pre-order-") + id;
    s.name = std::move(name);
    s.section = QStringLiteral("/section/wien-pre-orders-bookings");
    s.preOrderId = QStringLiteral("/pre-order/") + id;
    s.preOrderStatus = std::move(status);
    if (due)
        s.preOrderScheduledFor = utc(*due);
    return s;
}

// Every item costs 4.5, so an expected sum is simply the number of units times 4.5.
std::vector<json::Value> items(std::initializer_list<std::pair<const char*, int>> list)
{
    std::vector<json::Value> out;
    for (const auto& [name, quantity] : list)
        out.push_back(json::Value::fromObject(json::Object{{"productName", name}, {"quantity", quantity}, {"price", 4.5}}));
    return out;
}

}  // namespace

class PreOrderListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MapListsFixture> m;
    // Null if TZ was not set before, which is not the same as set but empty.
    QByteArray m_oldTz;
    // The view holds pointers into this vector. After any change to it refresh() must run before
    // the view is used again.
    std::vector<Seat> m_seats;
    PreOrderListView* m_list = nullptr;

    // The seats go into the member first, because refresh() takes their addresses. The filters are
    // set before the first seats arrive, so the list is right from the start. The page owns the
    // view.
    PreOrderListView* show(std::vector<Seat> seats, const QString& time, const QString& status)
    {
        m_seats = std::move(seats);
        m_list = new PreOrderListView(QStringLiteral("wien"), m->f->page());
        m_list->setGeometry(m->f->page()->rect());
        m_list->setAutoFillBackground(true);  // the table map's panel lies beneath
        m_list->setFilters(time, status);
        refresh();
        m_list->show();
        m->f->harness().settle(30);
        return m_list;
    }
    // What the table map does on each refresh.
    void refresh()
    {
        // Pointers are collected anew on each call, since assigning to m_seats may have moved the
        // seats. The call also makes the view look at the clock again; moving the clock alone is
        // not followed by a check here.
        std::vector<const Seat*> pointers;
        for (const Seat& s : m_seats)
            pointers.push_back(&s);
        m_list->setSeats(pointers);
    }
    // Keeps the order of the cards, so comparing this list tests the sorting along with the
    // filter.
    QStringList names() const
    {
        QStringList out;
        for (PreOrderCard* card : m_list->cards())
            out << card->content().name;
        return out;
    }
    // Returns null for an unknown name, and the tests use the result directly. They look the card
    // up again after each step instead of keeping a pointer across a refresh.
    PreOrderCard* card(const QString& name) const
    {
        for (PreOrderCard* c : m_list->cards())
            if (c->content().name == name)
                return c;
        return nullptr;
    }
    // Lets the fake clock run while the load waits between its polls.
    void runClockUntil(const std::function<bool()>& done, const QString& what)
    {
        // Each round of the wait moves the clock by 100 ms and then asks. Without the moving clock
        // a load that waits for its next poll would never go on.
        waitFor(
            [&] {
                m->f->platform.clock().advance(100ms);
                return done();
            },
            what);
    }
    void answerLoads(Json answer, int delayMs = 0)
    {
        // The answer and the delay are captured by value, because the handler runs after this
        // function has returned.
        m->f->backend.route("POST", "/api/pos/pre-orders/load-to-cart", [this, answer, delayMs](const Request&) {
            // The cart is filled when the request arrives, before the delayed answer goes out. It
            // is the cart of table t1 in each case, and each further request would add another
            // one.
            m->f->backend.carts().addCart("/seat/t1", "/branch/wien", Json::array({MapListsFixture::line("Bier", 2, 4.5)}));
            Response r = Response::json(answer);
            r.delayMs = delayMs;
            return r;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_oldTz = qgetenv("TZ");
        // Qt::LocalTime follows the zone of the process, so the tests give the same result on a
        // machine anywhere. tzset() makes the C library take over the changed variable.
        qputenv("TZ", "Europe/Vienna");
        tzset();
    }
    void cleanupTestCase()
    {
        // Puts back exactly what was there: a variable that was not set is removed again and not
        // left empty.
        if (m_oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldTz);
        tzset();
    }
    void init()
    {
        m = std::make_unique<MapListsFixture>();
        m->start();
    }
    void cleanup()
    {
        // The view is a child of the page, so its pointer is dropped before the fixture goes.
        m_list = nullptr;
        m.reset();
    }

    // "Heute" before and after local midnight: the next refresh after
    // midnight lists the new day's pre-orders and drops the old day's.
    void todayAcrossMidnight()
    {
        // Ten minutes before midnight; five minutes after it follow below.
        m->f->platform.clock().setNow(local(14, 23, 50));
        show({preOrder("1", "Spät", local(14, 23, 55)), preOrder("2", "Früh morgen", local(15, 0, 10)),
              preOrder("3", "Ohne Zeit", std::nullopt), preOrder("4", "Gestern", local(13, 20, 0))},
             QStringLiteral("today"), QStringLiteral("all"));
        // Tomorrow's 00:10 is only twenty minutes away and still not today. The pre-order without
        // a time is listed on both days, after those that have one.
        QCOMPARE(names(), (QStringList{"Spät", "Ohne Zeit"}));
        QCOMPARE(m_list->headerText(), QStringLiteral("Heute · Alle Status — 2 Vorbestellungen"));
        QCOMPARE(card("Spät")->content().scheduled, QStringLiteral("Heute, 23:55"));
        // From 23:50 to 23:55 are five minutes.
        QCOMPARE(card("Spät")->content().until, QStringLiteral("in 5 Min."));
        QVERIFY(!card("Spät")->content().overdue);

        // Fifteen minutes later "Spät" belongs to yesterday and "Früh morgen" to today, with the
        // same seats as before.
        m->f->platform.clock().setNow(local(15, 0, 5));
        refresh();
        QCOMPARE(names(), (QStringList{"Früh morgen", "Ohne Zeit"}));
        // In UTC this time still lies on 14 March. A list that compared the dates of the texts
        // would not call it today.
        QCOMPARE(card("Früh morgen")->content().scheduled, QStringLiteral("Heute, 00:10"));

        // The same at the change to summer time, whose night lacks an hour.
        m->f->platform.clock().setNow(local(29, 23, 30));
        // 29 March 2026 has 23 hours in Vienna. A day reckoned as midnight plus 24 hours would end
        // at 01:00 on the 30th and would wrongly list the pre-order of 00:30.
        m_seats = {preOrder("5", "Sommerzeit spät", local(29, 23, 45)), preOrder("6", "Nach Mitternacht", local(30, 0, 30))};
        refresh();
        QCOMPARE(names(), QStringList{"Sommerzeit spät"});
        m->f->platform.clock().setNow(local(30, 0, 20));
        refresh();
        QCOMPARE(names(), QStringList{"Nach Mitternacht"});
    }

    void cardsAndEmptyText()
    {
        m->f->platform.clock().setNow(local(14, 12, 0));
        Seat overdue = preOrder("1", "Abholung Berger", local(14, 11, 50), QStringLiteral("ready"));
        // The items and their count are separate fields of the seat, so a test has to set both to
        // match.
        overdue.preOrderItems = items({{"Schnitzel", 1}});
        overdue.preOrderItemCount = 1;
        overdue.preOrderNotes = QStringLiteral("Gast wartet an der Bar");
        Seat group = preOrder("2", "Weihnachtsfeier Kulturverein", local(14, 12, 45));
        // 12 + 6 + 4 + 1 + 12 + 10 = 45 units in six lines.
        group.preOrderItems = items({{"Suppe", 12}, {"Schnitzel", 6}, {"Braten", 4}, {"Gulasch", 1}, {"Strudel", 12}, {"Bier", 10}});
        group.preOrderItemCount = 45;
        // Given out of order on purpose: the cards must come by due time, 11:50, 12:30 and 12:45.
        // The overdue one still counts as upcoming, and "open" takes in ready, confirmed and
        // pending alike.
        show({group, overdue, preOrder("3", "Ohne Artikel", local(14, 12, 30), QStringLiteral("pending"))},
             QStringLiteral("upcoming"), QStringLiteral("open"));
        QCOMPARE(names(), (QStringList{"Abholung Berger", "Ohne Artikel", "Weihnachtsfeier Kulturverein"}));
        const PreOrderCard::Content& late = card("Abholung Berger")->content();
        QVERIFY(late.overdue);
        QCOMPARE(late.until, QStringLiteral("vor 10 Min."));
        QCOMPARE(late.summary, QStringLiteral("1 Artikel -- 4.50 EUR"));
        QCOMPARE(late.statusLabel, QStringLiteral("Bereit"));
        QCOMPARE(late.chips, QStringList{"Schnitzel"});
        const PreOrderCard::Content& big = card("Weihnachtsfeier Kulturverein")->content();
        // Five chips at most, in the order of the items. A quantity of one is not written, hence
        // "Gulasch" alone. The sixth line, the beer, is only counted in moreItems.
        QCOMPARE(big.chips, (QStringList{"12x Suppe", "6x Schnitzel", "4x Braten", "Gulasch", "12x Strudel"}));
        QCOMPARE(big.moreItems, 1);
        // 45 × 4.50 = 202.50. Units are counted here, not lines.
        QCOMPARE(big.summary, QStringLiteral("45 Artikel -- 202.50 EUR"));
        // Without items the card shows no sum.
        QCOMPARE(card("Ohne Artikel")->content().summary, QStringLiteral("0 Artikel"));
        m->f->harness().save(QStringLiteral("pre_order_list_light"));
        m->f->setDark(true);
        m->f->harness().settle(30);
        m->f->harness().save(QStringLiteral("pre_order_list_dark"));

        // Nothing passes both filters: the overdue pre-order is "ready" and not "confirmed", and
        // the other two are still to come. The empty text follows the chosen time.
        m_list->setFilters(QStringLiteral("past"), QStringLiteral("confirmed"));
        m->f->harness().settle(30);
        QVERIFY(names().isEmpty());
        QVERIFY(labelTexts(m_list).contains(QStringLiteral("Keine vergangenen Vorbestellungen")));
        QVERIFY(m->f->shown(QStringLiteral("preOrderEmpty")));
    }

    // An open pre-order of a table: its items go into the table's cart, the
    // cart is polled until it can be read, then the table's order page opens.
    void loadingOpensTheOrderPage()
    {
        // Items were added and a seat is named, so the view has to wait for the cart before it
        // opens the page.
        answerLoads(Json{{"success", true}, {"itemsAdded", 2}, {"seatId", "/seat/t1"}});
        Seat p = preOrder("5001", "Reservierung Leitner", local(14, 12, 35));
        // The table makes this pre-order loadable; without it the tap would show the details.
        p.preOrderSeatId = QStringLiteral("/seat/t1");
        show({p}, QStringLiteral("all"), QStringLiteral("all"));
        QTest::mouseClick(card("Reservierung Leitner"), Qt::LeftButton);
        m->waitForRequests(QStringLiteral("/api/pos/pre-orders/load-to-cart"), 1);
        const Json body = *m->f->backend.requestsTo("/api/pos/pre-orders/load-to-cart").front().json();
        // The whole body is compared, so an extra key would fail. The pre-order goes with its full
        // id, the branch with its short one.
        QCOMPARE(body, (Json{{"preOrderId", "/pre-order/5001"}, {"branchId", "wien"}}));
        // The address of the page uses the seat's short id, "t1" for "/seat/t1", while the cart
        // request checked next keeps the full one.
        runClockUntil([&] { return m->f->location() == QStringLiteral("/order/wien/t1"); }, QStringLiteral("the order page"));
        QCOMPARE(m->f->backend.requestsTo("/api/pos/cart").front().queryValue("seatId"), QStringLiteral("/seat/t1"));
        // The time in the log is that of the fake clock, which moves only through the wait above.
        QVERIFY(m->f->logLines().contains(QStringLiteral("[PreOrder] Cart ready after 300ms")));
    }

    // Nothing added, or no seat in the answer: no polling, the page at once;
    // a customer's pre-order opens the customer's seat.
    void withoutItemsTheOrderPageOpensAtOnce()
    {
        // A count of zero is enough to skip the polling, even though the answer names a seat.
        answerLoads(Json{{"success", true}, {"itemsAdded", 0}, {"seatId", "/seat/customer-42"}});
        Seat p = preOrder("7", "Firmenessen", local(14, 13, 0));
        // A customer instead of a table also makes the pre-order loadable. The seat that opens is
        // the one in the answer.
        p.preOrderCustomerId = QStringLiteral("/customer/42");
        show({p}, QStringLiteral("all"), QStringLiteral("all"));
        QTest::mouseClick(card("Firmenessen"), Qt::LeftButton);
        // The clock is not moved here, so a load that waited between polls would not get this far.
        m->f->waitForLocation(QStringLiteral("/order/wien/customer-42"));
        QCOMPARE(m->requestsTo("/api/pos/cart"), 0);
    }

    // A refused load is shown, in German, and the order page stays shut.
    void failedLoadIsShown_data()
    {
        // One row per status, as the second half of the message depends on it. The server's own
        // "nicht möglich" must not appear in either.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("500") << 500 << "Vorbestellung konnte nicht geladen werden: Der Server hat einen Fehler. Bitte versuchen Sie es später erneut.";
        QTest::newRow("409") << 409 << "Vorbestellung konnte nicht geladen werden: Ein Fehler ist aufgetreten (Code: 409).";
    }
    void failedLoadIsShown()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        m->f->backend.route("POST", "/api/pos/pre-orders/load-to-cart", Response::error(status, "nicht möglich"));
        Seat p = preOrder("5001", "Reservierung Leitner", local(14, 12, 35));
        p.preOrderSeatId = QStringLiteral("/seat/t1");
        show({p}, QStringLiteral("all"), QStringLiteral("all"));
        QTest::mouseClick(card("Reservierung Leitner"), Qt::LeftButton);
        // Waits for the beginning of the text and compares all of it afterwards, so a wrong ending
        // is shown in full.
        m->waitForToast(QStringLiteral("Vorbestellung konnte nicht geladen werden"));
        QCOMPARE(m->toast(), shown);
        // Gives a page that opens by mistake the time to do so before the location is checked.
        m->f->harness().settle(50);
        QCOMPARE(m->f->location(), QStringLiteral("/map/wien"));
        // Both the view and the card must leave the loading state, or the pre-order could not be
        // tapped again.
        QVERIFY(!m_list->isLoading("/pre-order/5001"));
        QVERIFY(!card("Reservierung Leitner")->content().loading);
        bool logged = false;
        for (const QString& line : m->f->logLines())
            logged |= line.startsWith(QStringLiteral("[PreOrder] Failed to load to cart: "));
        QVERIFY(logged);
    }

    // A second tap while the load runs starts nothing: the items reach the
    // cart once.
    void secondTapStartsNothing()
    {
        // The delay keeps the load running during the next taps. With no items added there is no
        // polling, so the clock can stand still.
        answerLoads(Json{{"success", true}, {"itemsAdded", 0}, {"seatId", "/seat/t1"}}, 300);
        Seat p = preOrder("5001", "Reservierung Leitner", local(14, 12, 35));
        p.preOrderSeatId = QStringLiteral("/seat/t1");
        show({p}, QStringLiteral("all"), QStringLiteral("all"));
        QTest::mouseClick(card("Reservierung Leitner"), Qt::LeftButton);
        // Must hold directly after the click, before any answer, since the next tap follows at
        // once.
        QVERIFY(m_list->isLoading("/pre-order/5001"));
        QTest::mouseClick(card("Reservierung Leitner"), Qt::LeftButton);
        // Goes past the card straight to the view, so the view itself has to refuse the second
        // load and cannot leave that to a disabled card.
        m_list->open(p);
        m->f->waitForLocation(QStringLiteral("/order/wien/t1"));
        // Counted after the page has opened, when further requests would have been seen.
        QCOMPARE(m->requestsTo("/api/pos/pre-orders/load-to-cart"), 1);
    }

    // Completed and cancelled pre-orders, and those of neither table nor
    // customer, only show their details.
    void detailsOnly()
    {
        Seat done = preOrder("1", "Stammtisch", local(13, 19, 0), QStringLiteral("completed"));
        // It has a table, so only its status keeps it from being loaded.
        done.preOrderSeatId = QStringLiteral("/seat/t1");
        json::Object list = json::array();
        // Sides are charged per unit: 6 × 16.5 = 99.00 and 6 × 1.5 = 9.00 make the 108.00 of this
        // line.
        list.push_back(json::Object{{"productName", "Schweinsbraten"}, {"quantity", 6}, {"price", 16.5},
                                    {"sides", json::Object::array({json::Object{{"name", "Knödel"}, {"price", 1.5}}})}});
        // An item without a name appears as "?". With its 3.90 the total is 111.90.
        list.push_back(json::Object{{"quantity", 1}, {"price", 3.9}});
        done.preOrderItems = std::vector<json::Value>{json::Value::fromObject(list[0]), json::Value::fromObject(list[1])};
        done.preOrderNotes = QStringLiteral("Wie jeden Freitag");
        // Still open, but with neither table nor customer, so there is no cart to load it into.
        Seat counter = preOrder("2", "Kuchen zum Mitnehmen", local(14, 16, 0), QStringLiteral("pending"));
        show({done, counter}, QStringLiteral("all"), QStringLiteral("all"));
        QTest::mouseClick(card("Stammtisch"), Qt::LeftButton);
        QWidget* window = m->f->page()->window();
        // The details are looked for in the whole window, as they are not part of the list.
        waitFor([&] { return window->findChild<QWidget*>(QStringLiteral("preOrderDetails")) != nullptr; }, QStringLiteral("the details"));
        auto* details = window->findChild<QWidget*>(QStringLiteral("preOrderDetails"));
        const QStringList texts = labelTexts(details);
        // Each text must be a whole label of its own. QVERIFY2 names the one that is missing.
        for (const char* expected : {"Vorbestellung", "Stammtisch", "Abgeschlossen", "Notizen", "Wie jeden Freitag", "6x Schweinsbraten",
                                     "108.00 EUR", "Knödel", "9.00 EUR", "1x ?", "3.90 EUR", "Gesamt", "111.90 EUR"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        m->f->harness().settle(50);
        m->f->harness().save(QStringLiteral("pre_order_details_light"));
        m->f->setDark(true);
        m->f->harness().settle(30);
        m->f->harness().save(QStringLiteral("pre_order_details_dark"));
        QTest::mouseClick(details->findChild<QAbstractButton*>(QStringLiteral("preOrderDetailsDone")), Qt::LeftButton);
        // The details must be gone before the next tap, or the search below would find the old
        // ones and prove nothing.
        waitFor([&] { return !window->findChild<QWidget*>(QStringLiteral("preOrderDetails")); }, QStringLiteral("the details closed"));

        QTest::mouseClick(card("Kuchen zum Mitnehmen"), Qt::LeftButton);
        waitFor([&] { return window->findChild<QWidget*>(QStringLiteral("preOrderDetails")) != nullptr; }, QStringLiteral("the details"));
        // Stands for both taps: neither the completed pre-order nor the one without a seat was
        // sent to be loaded.
        QCOMPARE(m->requestsTo("/api/pos/pre-orders/load-to-cart"), 0);
    }
};

VPOS_TEST_MAIN(PreOrderListTest)
#include "test_pre_order_list.moc"
