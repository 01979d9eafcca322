// The kitchen monitor's rules on a fixed clock: which carts show under which
// tab (pending lines, the bar's exact 20 % rate, empty carts, other statuses,
// carts being completed), the counts, the order, the pending keys and the
// chime, and what a card makes of a cart (its work by area, its age, title
// and texts).
#include "features/monitor/models/monitor_rules.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::monitor;

namespace {

// The reference time for the age rows, given in UTC so that expected ages depend neither on when
// nor in which time zone the test runs.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);

// Builds one order line whose id and name both come from product: "bier" becomes /product/bier
// with the name bier. An accepted value of nullopt means no accepted quantity is recorded, which
// is kept distinct from a recorded 0.
CartItem line(const char* product, int quantity, std::optional<int> accepted, double tax)
{
    return CartItem{.productId = QStringLiteral("/product/") + QString::fromLatin1(product),
                    .productName = QString::fromLatin1(product),
                    .quantity = quantity,
                    .price = 5,
                    .tax = tax,
                    .acceptedQuantity = accepted};
}

// "3:2:7;1:-:20": quantity, accepted ("-" for none) and tax of each line.
std::vector<CartItem> lines(const QString& text)
{
    std::vector<CartItem> out;
    // Numbers the products p1, p2 and so on by position in the text, so two lines of one cart
    // never share a product id. The pending keys expected further down rely on this numbering.
    int n = 0;
    // Skipping empty parts makes the text "" yield no lines at all, which is how the empty cart
    // row is written. Each part that remains must have all three fields, because f[1] and f[2] are
    // read without a length check.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = part.split(QLatin1Char(':'));
        const std::optional<int> accepted = f[1] == QLatin1String("-") ? std::nullopt : std::optional<int>(f[1].toInt());
        // The temporary QByteArray lives until the end of this whole statement, so the pointer
        // from constData() stays valid while line() copies the text into QStrings.
        out.push_back(line(QByteArray("p").append(QByteArray::number(++n)).constData(), f[0].toInt(), accepted, f[2].toDouble()));
    }
    return out;
}

// The defaults describe a cart already sent, in status "checkout", with no creation time. Every
// cart starts on seat /seat/t1; tests about seats overwrite seatId afterwards.
Cart cart(QString id, std::vector<CartItem> items, QString status = QStringLiteral("checkout"), QString createdAt = {})
{
    return Cart{.id = std::move(id), .seatId = QStringLiteral("/seat/t1"), .items = std::move(items),
                .createdAt = std::move(createdAt), .status = std::move(status)};
}

// Reduces the carts to their ids in the given order, so one comparison checks both selection and
// order.
QStringList idsOf(const std::vector<const Cart*>& carts)
{
    QStringList ids;
    for (const Cart* c : carts)
        ids << c->id;
    return ids;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself
// but fills the table of rows for the slot of the same name, which then runs once per row.
class MonitorRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the cart's lines in the short text form, its status, and whether it shows
    // under the tabs all, kitchen and bar.
    void whichCartsShowUnderWhichTab_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("kitchen");
        QTest::addColumn<bool>("bar");
        QTest::newRow("kitchen line, nothing accepted") << "2:-:10" << "checkout" << true << true << false;
        QTest::newRow("accepted below quantity") << "5:2:10" << "checkout" << true << true << false;
        QTest::newRow("everything accepted") << "3:3:10;1:1:20" << "checkout" << false << false << false;
        QTest::newRow("more accepted than ordered") << "2:3:10" << "checkout" << false << false << false;
        // This row and the next two pin the bar rule from both sides: only a rate of exactly 20
        // goes to the bar, while 19.99 and 20.01 both fall to the kitchen.
        QTest::newRow("tax exactly 20: bar") << "1:-:20" << "checkout" << true << false << true;
        QTest::newRow("tax 19.99: kitchen") << "1:-:19.99" << "checkout" << true << true << false;
        QTest::newRow("tax 20.01: kitchen") << "1:-:20.01" << "checkout" << true << true << false;
        // An accepted quantity of 0 counts as pending just like "-", which stands for no recorded
        // value.
        QTest::newRow("tax 7: kitchen") << "1:0:7" << "checkout" << true << true << false;
        // The fully accepted kitchen line (2 of 2) no longer puts the cart under the kitchen tab;
        // only the open line at 20 % decides.
        QTest::newRow("pending bar, kitchen done") << "2:2:10;1:0:20" << "checkout" << true << false << true;
        QTest::newRow("both areas pending") << "2:1:10;1:0:20" << "checkout" << true << true << true;
        QTest::newRow("empty cart") << "" << "checkout" << false << false << false;
        QTest::newRow("not sent yet (active)") << "2:-:10" << "active" << false << false << false;
        QTest::newRow("completed") << "2:-:10" << "completed" << false << false << false;
        // The status is compared exactly, so "Checkout" with a capital letter does not count as
        // sent.
        QTest::newRow("status in other case") << "2:-:10" << "Checkout" << false << false << false;
    }
    void whichCartsShowUnderWhichTab()
    {
        QFETCH(QString, lines);
        QFETCH(QString, status);
        QFETCH(bool, all);
        QFETCH(bool, kitchen);
        QFETCH(bool, bar);
        // The fetched column named lines hides the helper of the same name here, so the helper has
        // to be called as ::lines.
        const Cart c = cart(QStringLiteral("/cart/1"), ::lines(lines), status);
        QCOMPARE(isShown(c, MonitorFilter::all, {}), all);
        QCOMPARE(isShown(c, MonitorFilter::kitchen, {}), kitchen);
        QCOMPARE(isShown(c, MonitorFilter::bar, {}), bar);
        // A cart whose completion was tapped shows under no tab.
        const QSet<QString> completing{QStringLiteral("/cart/1")};
        // Runs for every row, so the completing set must win even over carts that would otherwise
        // show.
        for (MonitorFilter f : {MonitorFilter::all, MonitorFilter::kitchen, MonitorFilter::bar})
            QVERIFY(!isShown(c, f, completing));
    }

    void countsAndOrderLeaveOutCompletingCarts()
    {
        // The carts are deliberately not in order of time. Cart c has work in both areas, d is
        // left out by its status although it is the oldest, and c and e share a time stamp.
        const std::vector<Cart> carts{
            cart("/cart/a", lines("1:-:10"), "checkout", "2026-03-14T11:40:00.000Z"),
            cart("/cart/b", lines("1:-:20"), "checkout", "2026-03-14T11:10:00.000Z"),
            cart("/cart/c", lines("1:-:10;1:-:20"), "checkout", "2026-03-14T11:20:00.000Z"),
            cart("/cart/d", lines("1:-:10"), "active", "2026-03-14T10:00:00.000Z"),
            cart("/cart/e", lines("1:-:10"), "checkout", "2026-03-14T11:20:00.000Z"),
        };
        QCOMPARE(idsOf(filteredCarts(carts, MonitorFilter::all, {})),
                 (QStringList{"/cart/a", "/cart/b", "/cart/c", "/cart/e"}));  // map order
        // Kitchen counts a, c and e, bar counts b and c. Cart c is in both, so the two tabs add up
        // to 5 while the tab for all shows 4.
        QCOMPARE(countByFilter(carts, MonitorFilter::all, {}), 4);
        QCOMPARE(countByFilter(carts, MonitorFilter::kitchen, {}), 3);
        QCOMPARE(countByFilter(carts, MonitorFilter::bar, {}), 2);
        const QSet<QString> completing{QStringLiteral("/cart/c")};
        // Completing c takes it out of both areas at once: kitchen keeps a and e, bar keeps b.
        QCOMPARE(countByFilter(carts, MonitorFilter::kitchen, completing), 2);
        QCOMPARE(countByFilter(carts, MonitorFilter::bar, completing), 1);

        // Oldest first by the text of createdAt; equal stamps keep the map's order.
        std::vector<const Cart*> shown = filteredCarts(carts, MonitorFilter::all, {});
        // The result holds pointers into carts, so only the pointers are reordered. The sort has
        // to be stable, or c and e, both at 11:20, could swap places.
        sortByCreatedAt(shown);
        QCOMPARE(idsOf(shown), (QStringList{"/cart/b", "/cart/c", "/cart/e", "/cart/a"}));
    }

    void pendingKeysCoverEveryPendingLineOfAShownCart()
    {
        std::vector<CartItem> items = lines("5:2:10;1:1:10;2:-:20");
        const Cart c = cart("/cart/7", items);
        // The bar's line counts under the kitchen tab too.
        const QSet<QString> keys = pendingKeys({&c});
        // A key joins cart id, product id and pending quantity: 5 ordered less 2 accepted gives
        // p1:3, the fully accepted p2 gives no key, and p3 with nothing accepted gives its full 2.
        // With the quantity inside the key, a larger order of the same product becomes a new key.
        QCOMPARE(keys, (QSet<QString>{"/cart/7:/product/p1:3", "/cart/7:/product/p3:2"}));
    }

    // The chime over a run of builds: (keys of the build, chimes?).
    void chimeRule_data()
    {
        QTest::addColumn<QList<QStringList>>("builds");
        QTest::addColumn<QList<bool>>("chimes");
        QTest::newRow("first data is silent, also with work waiting")
            << QList<QStringList>{{"c1:p:2", "c2:p:1"}} << QList<bool>{false};
        QTest::newRow("an unchanged refresh is silent")
            << QList<QStringList>{{"c1:p:2"}, {"c1:p:2"}, {"c1:p:2"}} << QList<bool>{false, false, false};
        QTest::newRow("a new order chimes once")
            << QList<QStringList>{{"c1:p:2"}, {"c1:p:2", "c2:p:1"}, {"c1:p:2", "c2:p:1"}} << QList<bool>{false, true, false};
        // Going from 2 to 3 pending changes the key from c1:p:2 to c1:p:3, so it counts as new
        // work without any new line.
        QTest::newRow("more of a line already shown chimes")
            << QList<QStringList>{{"c1:p:2"}, {"c1:p:3"}} << QList<bool>{false, true};
        QTest::newRow("work leaving is silent")
            << QList<QStringList>{{"c1:p:2", "c2:p:1"}, {"c2:p:1"}, {}} << QList<bool>{false, false, false};
        QTest::newRow("the first order into an empty list chimes")
            << QList<QStringList>{{"c1:p:2"}, {}, {"c2:p:1"}} << QList<bool>{false, false, true};
        // An empty first build still counts as the first data, so the order that follows is new
        // and chimes.
        QTest::newRow("opened on an empty list, then an order")
            << QList<QStringList>{{}, {"c1:p:1"}} << QList<bool>{false, true};
    }
    void chimeRule()
    {
        QFETCH(QList<QStringList>, builds);
        QFETCH(QList<bool>, chimes);
        // One memory spans all builds of a row, since each answer depends on the builds before it.
        // Every row starts with a fresh one.
        ChimeMemory memory;
        // The two lists run in parallel, so a row needs one expected chime per build. The message
        // names the build that failed.
        for (int i = 0; i < builds.size(); ++i)
            QVERIFY2(memory.update(QSet<QString>(builds[i].begin(), builds[i].end())) == chimes[i],
                     qPrintable(QStringLiteral("build %1").arg(i)));
    }

    void aCardsWorkIsThePendingPartByArea()
    {
        // Optional fields are filled in so that the comparison below would notice if any of them
        // were lost when the line is split off.
        CartItem schnitzel = line("schnitzel", 5, 2, 10);
        schnitzel.notes = QStringLiteral("ohne Zitrone");
        schnitzel.sides = std::vector<CartItemSide>{{.id = "/side/1", .name = "Pommes"}, {.id = "/side/2", .name = "Salat"}};
        schnitzel.printedQuantity = 5;
        schnitzel.orderedViaQR = true;
        const CartItem bier = line("bier", 2, std::nullopt, 20);
        const CartItem done = line("suppe", 1, 1, 10);
        const CartItem wein = line("wein", 1, 0, 20.0);
        // The finished suppe sits between the pending lines and must appear in neither area.
        const Cart c = cart("/cart/1", {schnitzel, done, bier, wein});

        const MonitorWork work = categorizeItems(c);
        QCOMPARE(work.kitchen.size(), std::size_t(1));
        CartItem expected = schnitzel;
        expected.quantity = 3;  // 2 of 5 accepted
        QVERIFY(work.kitchen[0] == expected);  // every other field unchanged
        QCOMPARE(work.bar.size(), std::size_t(2));
        // Within an area the lines keep their order in the cart, bier before wein.
        QCOMPARE(work.bar[0].productName, QStringLiteral("bier"));
        QCOMPARE(work.bar[0].quantity, 2);
        QCOMPARE(work.bar[1].productName, QStringLiteral("wein"));
        QCOMPARE(sidesText(work.kitchen[0]), QStringLiteral("Pommes, Salat"));
    }

    void modifiersShowAsAdditionsOrRemovals()
    {
        CartItem item = line("burger", 1, std::nullopt, 10);
        QCOMPARE(modifiersText(item), QString());
        item.modifiers = std::vector<CartItemModifier>{{.name = "Speck", .type = "addition"},
                                                       {.name = "Zwiebel", .type = "removal"},
                                                       {.name = "Gurke", .type = "Addition"}};
        // Only the exact type "addition" gives a plus. "Addition" with a capital letter gets a
        // minus like a removal.
        QCOMPARE(modifiersText(item), QStringLiteral("+Speck, -Zwiebel, -Gurke"));
    }

    void ageTextAndColour_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("text");
        // Gives the stamp for a moment that many seconds before kNow; a negative number gives one
        // in the future.
        auto ago = [](int seconds) { return kNow.addSecs(-seconds).toString(Qt::ISODateWithMs); };
        QTest::newRow("20 minutes: red") << ago(20 * 60) << int(AgeTone::late) << "20 Min";
        // Ages are cut down to full minutes: 599 seconds are 9 minutes, still below the 10 where
        // orange starts. In the same way 19:59 counts as 19 and stays below the 20 where red
        // starts.
        QTest::newRow("9:59: green") << ago(9 * 60 + 59) << int(AgeTone::fresh) << "9 Min";
        QTest::newRow("10 minutes: orange") << ago(10 * 60) << int(AgeTone::waiting) << "10 Min";
        QTest::newRow("19:59: orange") << ago(19 * 60 + 59) << int(AgeTone::waiting) << "19 Min";
        QTest::newRow("30 seconds") << ago(30) << int(AgeTone::fresh) << "Gerade eben";
        QTest::newRow("one minute") << ago(60) << int(AgeTone::fresh) << "1 Min";
        // A stamp ahead of the clock reads as just now, not as a negative age.
        QTest::newRow("two minutes ahead") << ago(-120) << int(AgeTone::fresh) << "Gerade eben";
        QTest::newRow("one hour") << ago(3600) << int(AgeTone::late) << "1h 0m";
        // 7530 seconds are 125 full minutes, split into 2 hours and 5 minutes; the last 30 seconds
        // are dropped.
        QTest::newRow("125 minutes") << ago(125 * 60 + 30) << int(AgeTone::late) << "2h 5m";
        // 13:45 at +02:00 is 11:45 UTC, 15 minutes before kNow. Ignoring the offset would put the
        // stamp in the future.
        QTest::newRow("with an offset") << "2026-03-14T13:45:00+02:00" << int(AgeTone::waiting) << "15 Min";
        QTest::newRow("not a time stamp") << "gestern" << int(AgeTone::none) << "";
        QTest::newRow("empty") << "" << int(AgeTone::none) << "";
    }
    void ageTextAndColour()
    {
        QFETCH(QString, createdAt);
        QFETCH(int, tone);
        QFETCH(QString, text);
        // The same moment as kNow in the machine's local zone, while most stamps are in UTC, so
        // the age must come from moments and not from clock readings.
        const std::optional<int> minutes = ageMinutes(createdAt, kNow.toLocalTime());
        QCOMPARE(int(ageTone(minutes)), tone);
        QCOMPARE(elapsedText(minutes), text);
    }

    void titleSeatAndSection()
    {
        MapData map;
        // Of two sections with one id, the first names the seat's.
        map.sections = {Section{.id = "/section/garten", .name = "Gastgarten"},
                        Section{.id = "/section/garten", .name = "Garten (zweiter)"}};
        map.seats = {Seat{.id = "/seat/g1", .name = "G1", .section = "/section/garten"},
                     Seat{.id = "/seat/x1", .name = "X1", .section = "/section/gone"}};
        // The index hands out pointers to the seats inside map, so map has to outlive it and its
        // seats must not be moved.
        const SeatIndex seats(map);
        Cart c = cart("/cart/1", lines("1:-:10"));
        c.seatId = QStringLiteral("/seat/g1");
        const Seat* seat = seats.seatOf(c);
        QVERIFY(seat);
        QCOMPARE(cardTitle(seat->name, seats.sectionNameOf(seat)), QStringLiteral("G1 • Gastgarten"));
        c.seatId = QStringLiteral("/seat/x1");
        // The seat's section id matches no section, so the title is the seat name alone, without
        // the separator.
        QCOMPARE(cardTitle(seats.seatOf(c)->name, seats.sectionNameOf(seats.seatOf(c))), QStringLiteral("X1"));
        c.seatId = QStringLiteral("/seat/weg");
        QVERIFY(!seats.seatOf(c));
        // A missing seat is a valid input: sectionNameOf accepts a null pointer, and a title
        // without a seat name falls back to "Unbekannt".
        QCOMPARE(cardTitle(std::nullopt, seats.sectionNameOf(nullptr)), QStringLiteral("Unbekannt"));
    }

    // Of two seats with one id the first is found; an unknown or empty id
    // finds none.
    void theSeatIndexFindsTheFirstSeatOfAnId()
    {
        MapData map;
        map.seats = {Seat{.id = "/seat/a", .name = "A"}, Seat{.id = "/seat/b", .name = "B erste"},
                     Seat{.id = "/seat/b", .name = "B zweite"}, Seat{.id = "/seat/c", .name = "C"}};
        const SeatIndex index(map);
        Cart c = cart("/cart/1", lines("1:-:10"));
        // The expected values are addresses, so the check tells the two seats with id /seat/b
        // apart and requires the very element in map.seats, not a copy.
        const std::pair<const char*, const Seat*> cases[] = {
            {"/seat/a", &map.seats[0]}, {"/seat/b", &map.seats[1]}, {"/seat/c", &map.seats[3]},
            {"/seat/weg", nullptr},     {"", nullptr}};
        for (const auto& [id, expected] : cases) {
            c.seatId = QString::fromLatin1(id);
            QVERIFY2(index.seatOf(c) == expected, id);
        }
        c.seatId = QStringLiteral("/seat/b");
        QCOMPARE(index.seatOf(c)->name, QStringLiteral("B erste"));
    }

    void gridColumnsByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // The widths come in pairs on either side of each step, such as 499 and 500, and the
        // largest shows that the count stops at 5. Only the first element spells out std::pair,
        // because the bare braces after it cannot supply the list's element type.
        for (auto [w, c] : {std::pair{390.0, 1}, {499.0, 1}, {500.0, 2}, {799.0, 2}, {800.0, 3}, {1099.0, 3},
                            {1100.0, 4}, {1399.0, 4}, {1400.0, 5}, {3840.0, 5}})
            QTest::addRow("%g", w) << w << c;
    }
    void gridColumnsByWidth()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(gridColumns(width), columns);
    }
};

// Q_OBJECT is used in a class defined in a .cpp file, so the generated .moc has to be included at
// the end, after the full class definition.
VPOS_TEST_MAIN(MonitorRulesTest)
#include "test_monitor_rules.moc"
