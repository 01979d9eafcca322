/*
 * Checks the order screen's line rules without a screen, a server or a printer: how seat ids are
 * sorted into kinds, how cart lines convert to and from back end JSON, how carts are compared, and
 * how "+" and "-" edit them. Small builders in the unnamed namespace make lines with fixed values,
 * so an expected result can be written out as text or as a number. The tests share no state and
 * may run in any order. Table driven slots take their rows from the slot of the same name ending
 * in _data, which Qt Test runs first.
 */
#include "core/json/json_writer.h"
#include "features/order/models/line_edits.h"
#include "features/order/models/order_screen_cart_item.h"
#include "features/order/models/seat_kind.h"

#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::order;

namespace {

// The name is the id in capitals, so "s1" shows up as "S1" in the JSON expected below. Without a
// group the field stays unset, which is how the tests get a side whose groupName must be left out.
Side side(const QString& id, double price, std::optional<QString> group = std::nullopt)
{
    Side s;
    s.id = id;
    s.name = id.toUpper();
    s.price = price;
    s.tax = 10;
    s.groupName = std::move(group);
    return s;
}

// Two calls with the same arguments give equal lines, which lets a test rebuild an untouched line
// and compare it whole. Two lines of one product need different addedAt values to be told apart.
OrderScreenCartItem line(const QString& productId, int quantity, const QString& addedAt = QStringLiteral("t1"))
{
    OrderScreenCartItem item;
    item.productId = productId;
    item.name = productId;
    item.price = 3.5;
    item.quantity = quantity;
    item.tax = 10;
    item.addedAt = addedAt;
    return item;
}

// An accepted count left out stays unset rather than becoming 0.
OrderScreenCartItem printedLine(int quantity, int printed, std::optional<int> accepted = std::nullopt)
{
    OrderScreenCartItem item = line(QStringLiteral("beer"), quantity);
    item.printedQuantity = printed;
    item.acceptedQuantity = accepted;
    return item;
}

// The stamp "t0" differs from the "t1" of ordinary lines and the "t9" passed to edits, so a test
// can see whether an edit renewed the deposit line's stamp. The link to the product is
// triggeredByProductId, not the position in the cart.
OrderScreenCartItem depositFor(const QString& productId, int quantity)
{
    OrderScreenCartItem item = line(QStringLiteral("deposit"), quantity, QStringLiteral("t0"));
    item.isAutoAddedDeposit = true;
    item.triggeredByProductId = productId;
    return item;
}

// Comparing the JSON text rather than the fields also pins the key order and shows which optional
// keys are left out altogether.
QString dump(const CartItem& item)
{
    return QString::fromStdString(item.toJson().dump());
}

}  // namespace

class OrderModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- seat kinds ------------------------------------------------------

    void seatKinds_data()
    {
        QTest::addColumn<QString>("seatId");
        QTest::addColumn<QString>("kinds");  // d: direct sale, k: kiosk seat, v: voucher, r: deposit return, s: special
        QTest::addColumn<QString>("bookingType");
        QTest::newRow("table key") << "12" << "" << "";
        QTest::newRow("full table id") << "/seat/12" << "" << "";
        QTest::newRow("kiosk") << "kiosk" << "k" << "";
        // Direct sale carries both letters: it must also answer true as a kiosk seat, while the
        // plain kiosk row must not count as a direct sale.
        QTest::newRow("direct sale") << "direct-sale" << "dk" << "";
        QTest::newRow("own consumption") << "special-eigenverbrauch-b1" << "s" << "eigenverbrauch";
        QTest::newRow("breakage, full id") << "/seat/special-bruch-b1" << "s" << "bruch";
        QTest::newRow("deposit booking") << "special-deposit-b1" << "s" << "deposit";
        QTest::newRow("unknown special type is still a booking") << "special-party-b1" << "s" << "";
        // The booking type is still read as "deposit" although the seat is not a special booking,
        // so a booking type alone does not prove that isSpecialBookingSeat is true.
        QTest::newRow("deposit return is no booking") << "special-deposit-return-b1" << "r" << "deposit";
        QTest::newRow("deposit return without special") << "deposit-return" << "r" << "";
        QTest::newRow("voucher sale is no booking") << "special-voucher-b1" << "v" << "";
        QTest::newRow("customer seat") << "customer-42" << "" << "";
    }
    void seatKinds()
    {
        // Each predicate is checked in both directions: a letter missing from kinds demands false,
        // so a seat that slips into a second kind fails too. An unset booking type and an empty
        // one count as the same here.
        QFETCH(QString, seatId);
        QFETCH(QString, kinds);
        QFETCH(QString, bookingType);
        QCOMPARE(isDirectSaleSeat(seatId), kinds.contains('d'));
        QCOMPARE(isKioskSeat(seatId), kinds.contains('k'));
        QCOMPARE(isVoucherSaleSeat(seatId), kinds.contains('v'));
        QCOMPARE(isDepositReturnSeat(seatId), kinds.contains('r'));
        QCOMPARE(isSpecialBookingSeat(seatId), kinds.contains('s'));
        QCOMPARE(specialBookingType(seatId).value_or(QString()), bookingType);
    }

    void backendSeatIds()
    {
        // The prefix is added once only. An id that already has it comes back unchanged, so
        // converting twice does no harm.
        QCOMPARE(backendSeatId("12"), QStringLiteral("/seat/12"));
        QCOMPARE(backendSeatId("/seat/12"), QStringLiteral("/seat/12"));
        QCOMPARE(backendSeatId("special-bruch-b1"), QStringLiteral("/seat/special-bruch-b1"));
    }

    // --- lines to and from the back end -----------------------------------

    void lineFromTheBackEnd()
    {
        CartItem item;
        item.productId = "p1";
        item.productName = "Schnitzel";
        item.quantity = 2;
        item.price = 14.9;
        item.tax = 20;  // as stored
        item.notes = "ohne Zitrone";
        item.sides = std::vector<CartItemSide>{{.id = "s1", .name = "Pommes", .price = 3.5, .groupId = "g1", .groupName = "Beilage"}};
        item.printedQuantity = 1;
        item.acceptedQuantity = 1;
        item.sourceWarehouseId = "w9";
        item.isAutoAddedDeposit = true;  // never taken from the back end
        item.triggeredByProductId = "p0";

        CatalogData catalog;
        Product schnitzel;
        schnitzel.id = "p1";
        schnitzel.tax = 10;
        catalog.products.push_back(schnitzel);

        // The stored 20 and the catalogue's 10 differ on purpose, so the result shows which rate
        // was used. The side is given no rate of its own and must come out with 10 as well.
        const OrderScreenCartItem withCatalog = OrderScreenCartItem::fromCartItem(item, &catalog);
        QCOMPARE(withCatalog.tax, 10.0);  // the catalogue's rate wins
        QCOMPARE(withCatalog.name, QStringLiteral("Schnitzel"));
        // The item has no addedAt yet, so the line gets a fixed old stamp instead of the current
        // time; loading the same cart twice therefore gives equal stamps.
        QCOMPARE(withCatalog.addedAt, QStringLiteral("2020-01-01T00:00:00.000Z"));
        QCOMPARE(withCatalog.selectedSides.size(), size_t(1));
        QCOMPARE(withCatalog.selectedSides[0].tax, 10.0);
        QCOMPARE(withCatalog.selectedSides[0].groupName, std::optional<QString>("Beilage"));
        QCOMPARE(withCatalog.printedQuantity, std::optional<int>(1));
        QCOMPARE(withCatalog.acceptedQuantity, std::optional<int>(1));
        QCOMPARE(withCatalog.sourceWarehouseId, std::optional<QString>("w9"));
        QVERIFY(!withCatalog.isAutoAddedDeposit);
        QVERIFY(!withCatalog.triggeredByProductId);

        QCOMPARE(OrderScreenCartItem::fromCartItem(item, nullptr).tax, 20.0);  // no catalogue: the stored rate
        // A stamp without a time zone suffix is taken over as text, not parsed and written anew.
        item.addedAt = "2026-03-14T12:00:00.000";
        QCOMPARE(OrderScreenCartItem::fromCartItem(item, nullptr).addedAt, QStringLiteral("2026-03-14T12:00:00.000"));
    }

    // What a save writes of a line: accepted units and the deposit link stay home,
    // the side list is always there, optional fields only when set.
    void lineAsSaved()
    {
        OrderScreenCartItem item = line("p1", 2, "2026-03-14T12:00:00.000");
        item.name = "Cola";
        item.price = 3.5;
        item.acceptedQuantity = 2;
        item.isAutoAddedDeposit = true;
        item.triggeredByProductId = "p0";
        QCOMPARE(dump(item.toCartItem()),
                 QStringLiteral(R"({"productId":"p1","productName":"Cola","quantity":2,"price":3.5,"tax":10.0,"sides":[],)"
                                R"("addedAt":"2026-03-14T12:00:00.000"})"));

        item.notes = "kalt";
        item.printedQuantity = 1;
        item.sourceWarehouseId = "w1";
        // One side has a group and one has none, so the expected text shows groupName both written
        // and left out. The negative price must survive as -1.0.
        item.selectedSides = {side("s1", 0.5, "Extras"), side("s2", -1)};
        QCOMPARE(dump(item.toCartItem()),
                 QStringLiteral(R"({"productId":"p1","productName":"Cola","quantity":2,"price":3.5,"tax":10.0,"notes":"kalt",)"
                                R"("sides":[{"id":"s1","name":"S1","price":0.5,"groupName":"Extras"},{"id":"s2","name":"S2","price":-1.0}],)"
                                R"("printedQuantity":1,"addedAt":"2026-03-14T12:00:00.000","sourceWarehouseId":"w1"})"));

        // back again: everything but what is not saved
        OrderScreenCartItem back = OrderScreenCartItem::fromCartItem(item.toCartItem(), nullptr);
        // This has to come before the copying below, which would hide an accepted count that had
        // wrongly been saved.
        QVERIFY(!back.acceptedQuantity);
        back.acceptedQuantity = item.acceptedQuantity;
        back.isAutoAddedDeposit = item.isAutoAddedDeposit;
        back.triggeredByProductId = item.triggeredByProductId;
        // The saved sides hold no tax, so it is carried over by hand before the whole lines are
        // compared.
        back.selectedSides[0].tax = item.selectedSides[0].tax;
        QCOMPARE(back, item);
    }

    // The server's cart inside a conflict answer is read leniently.
    void conflictCartLines_data()
    {
        QTest::addColumn<QByteArray>("cart");
        QTest::addColumn<QString>("expected");  // per line: id|name|quantity|price|tax|addedAt|sides
        // Only the product id is required. Quantity falls back to 1, price to 0, tax to 10 and
        // addedAt to the time handed in by the caller.
        QTest::newRow("defaults") << QByteArray(R"({"items":[{"productId":"p1"}]})") << "p1||1|0|10|NOW|";
        QTest::newRow("name falls back to name") << QByteArray(R"({"items":[{"productId":"p1","name":"Bier"}]})")
                                                 << "p1|Bier|1|0|10|NOW|";
        QTest::newRow("productName wins") << QByteArray(R"({"items":[{"productId":"p1","productName":"Cola","name":"x"}]})")
                                          << "p1|Cola|1|0|10|NOW|";
        QTest::newRow("stored values") << QByteArray(R"({"items":[{"productId":"p1","productName":"Cola","quantity":3,"price":2.5,"tax":20,"addedAt":"A"}]})")
                                       << "p1|Cola|3|2.5|20|A|";
        QTest::newRow("whole number of a real") << QByteArray(R"({"items":[{"productId":"p1","quantity":2.0}]})")
                                                << "p1||2|0|10|NOW|";
        // Numbers, texts and nulls in either list are dropped while their neighbours are kept: of
        // three items one line remains, and of its two sides only s1, with price 0.
        QTest::newRow("entries that are not objects are skipped")
            << QByteArray(R"({"items":[1,{"productId":"p1","sides":["x",{"id":"s1"}]},null]})") << "p1||1|0|10|NOW|s1:0";
        QTest::newRow("no items") << QByteArray(R"({"id":"/cart/1"})") << "";
    }
    void conflictCartLines()
    {
        QFETCH(QByteArray, cart);
        QFETCH(QString, expected);
        QStringList got;
        for (const OrderScreenCartItem& l : linesFromServerCartJson(json::parse(cart), "NOW")) {
            QStringList sides;
            for (const Side& s : l.selectedSides)
                sides << s.id + ":" + QString::number(s.price);
            // Each line becomes seven fields joined by "|", so a line without sides ends in a bare
            // "|". The order of the lines counts in this comparison.
            got << QStringList{l.productId, l.name, QString::number(l.quantity), QString::number(l.price),
                               QString::number(l.tax), l.addedAt, sides.join(",")}
                       .join("|");
        }
        QCOMPARE(got.join(";"), expected);
    }

    void unreadableConflictCartsFail_data()
    {
        // The leniency ends at entries that are objects: a missing id or a price of the wrong type
        // fails the whole cart instead of dropping one line.
        QTest::addColumn<QByteArray>("cart");
        QTest::newRow("no product id") << QByteArray(R"({"items":[{"quantity":1}]})");
        QTest::newRow("price as text") << QByteArray(R"({"items":[{"productId":"p1","price":"2,50"}]})");
        QTest::newRow("items not a list") << QByteArray(R"({"items":{"productId":"p1"}})");
        QTest::newRow("side without id") << QByteArray(R"({"items":[{"productId":"p1","sides":[{"name":"x"}]}]})");
    }
    void unreadableConflictCartsFail()
    {
        QFETCH(QByteArray, cart);
        // The rows are all well-formed JSON, so the error has to come from reading the lines and
        // not from the parser.
        QVERIFY_THROWS_EXCEPTION(json::FormatError, linesFromServerCartJson(json::parse(cart), "NOW"));
    }

    // --- content key and change detection ---------------------------------

    void contentKey()
    {
        // A key entry is product id, quantity and the sorted side ids, and the entries are ordered
        // by product id. The order must come from the ids and not from the finished entries: as
        // text "p10:1:" would sort before "p1:1:", because "0" precedes ":".
        OrderScreenCartItem p1 = line("p1", 2);
        p1.selectedSides = {side("s2", 1), side("s1", 1)};
        const OrderScreenCartItem p0 = line("p0", 1);
        QCOMPARE(cartItemsKey({p1, p0}), QStringLiteral("p0:1:|p1:2:s1,s2"));
        QCOMPARE(cartItemsKey({}), QString());

        // the same content from the server, in another order and with other
        // notes, prices and printed units, gives the same key
        CartItem r1 = p1.toCartItem();
        r1.notes = "anders";
        r1.price = 99;
        r1.printedQuantity = 2;
        QCOMPARE(remoteCartItemsKey({p0.toCartItem(), r1}), cartItemsKey({p1, p0}));

        // two lines of one product: order-independent, quantity-sensitive
        const OrderScreenCartItem a = line("p", 1), b = line("p", 3, "t2");
        QCOMPARE(cartItemsKey({a, b}), cartItemsKey({b, a}));
        // Both carts hold the same product twice, so only the second line's 3 against 2 can make
        // the keys differ.
        QVERIFY(cartItemsKey({a, b}) != cartItemsKey({a, line("p", 2, "t2")}));
        // "p1" sorts before "p10" as product ids do
        QCOMPARE(cartItemsKey({line("p10", 1), line("p1", 1)}), QStringLiteral("p1:1:|p10:1:"));
    }

    void changeDetection_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same lines") << 0 << false;
        QTest::newRow("a line more") << 1 << true;
        QTest::newRow("quantity") << 2 << true;
        QTest::newRow("note") << 3 << true;
        QTest::newRow("number of sides") << 4 << true;
        // A new stamp alone counts as a change, though product and quantity are the same. The
        // content key above holds no stamp and would not notice it.
        QTest::newRow("renewed addedAt") << 5 << true;
        QTest::newRow("price only") << 6 << false;
        QTest::newRow("printed units only") << 7 << false;
        QTest::newRow("other side, same number") << 8 << false;
        // Lines are not compared by position, so swapping the two must not look like an edit.
        QTest::newRow("line order") << 9 << false;
    }
    void changeDetection()
    {
        QFETCH(int, change);
        QFETCH(bool, changed);
        OrderScreenCartItem first = line("p1", 1, "t1");
        first.selectedSides = {side("s1", 1)};
        const OrderLines snapshot{first, line("p1", 2, "t2")};  // the same product added at two times
        // The edits go to a copy, so the snapshot keeps the state from before. Change 0 matches no
        // case and leaves both equal.
        OrderLines lines = snapshot;
        switch (change) {
        case 1: lines.push_back(line("p2", 1)); break;
        case 2: lines[1].quantity = 3; break;
        case 3: lines[1].notes = "scharf"; break;
        case 4: lines[0].selectedSides.push_back(side("s2", 1)); break;
        case 5: lines[1].addedAt = "t3"; break;
        case 6: lines[1].price = 9; break;
        case 7: lines[1].printedQuantity = 2; break;
        case 8: lines[0].selectedSides = {side("s9", 4)}; break;
        case 9: std::swap(lines[0], lines[1]); break;
        }
        QCOMPARE(hasCartChanged(lines, snapshot), changed);
    }

    void totals()
    {
        // Sides are charged per unit: 2 x (4.5 + 0.5) = 10.
        OrderScreenCartItem item = line("p1", 2);
        item.price = 4.5;
        item.selectedSides = {side("s1", 0.5)};
        QCOMPARE(item.totalPrice(), 10.0);
        OrderScreenCartItem dime = line("p2", 1);
        dime.price = 0.1;
        OrderScreenCartItem fifth = line("p3", 1);
        fifth.price = 0.2;
        QCOMPARE(cartTotalOf({dime, fifth}), 0.3);  // not 0.30000000000000004
        QCOMPARE(cartTotalOf({}), 0.0);
        // Units are counted, not lines: 2 + 1 + 1 = 4 from three lines.
        QCOMPARE(cartItemCountOf({item, dime, fifth}), 4);
    }

    void copyWithKeepsTheRest()
    {
        OrderScreenCartItem item = depositFor("p1", 6);
        item.printedQuantity = 2;
        // An unset argument means "keep", so the printed count stays 2; passing nullopt cannot
        // clear it.
        const OrderScreenCartItem copy = item.copyWith(7, std::nullopt, 1, QStringLiteral("t9"));
        QCOMPARE(copy.quantity, 7);
        QCOMPARE(copy.printedQuantity, std::optional<int>(2));
        QCOMPARE(copy.acceptedQuantity, std::optional<int>(1));
        QCOMPARE(copy.addedAt, QStringLiteral("t9"));
        QCOMPARE(copy.isAutoAddedDeposit, std::optional<bool>(true));
        QCOMPARE(copy.triggeredByProductId, std::optional<QString>("p1"));
    }

    // --- "+" and "-" ----------------------------------------------------------

    void minus_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("printed");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<int>("newQuantity");  // 0: the line is gone
        QTest::addColumn<int>("newPrinted");
        QTest::addColumn<int>("newAccepted");
        QTest::addColumn<int>("cancelled");    // units queued for a storno ticket
        // Unprinted units go first. The printed count is capped at the new quantity, and what is
        // cut off needs a storno: 3 of 3 printed leaves 2, so one is cancelled, while 3 with 1
        // printed leaves 2, which still covers the 1.
        QTest::newRow("3 of 3 printed") << 3 << 3 << 0 << 2 << 2 << 0 << 1;
        QTest::newRow("3 with 1 printed") << 3 << 1 << 0 << 2 << 1 << 0 << 0;
        QTest::newRow("1 printed unit") << 1 << 1 << 0 << 0 << 0 << 0 << 1;
        QTest::newRow("1 unprinted unit") << 1 << 0 << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("accepted follows") << 2 << 2 << 2 << 1 << 1 << 1 << 1;
        QTest::newRow("nothing printed") << 5 << 0 << 0 << 4 << 0 << 0 << 0;
    }
    void minus()
    {
        QFETCH(int, quantity);
        QFETCH(int, printed);
        QFETCH(int, accepted);
        QFETCH(int, newQuantity);
        QFETCH(int, newPrinted);
        QFETCH(int, newAccepted);
        QFETCH(int, cancelled);
        // A 0 in the table stands for an accepted count that is not set, and accepted() has to
        // read that as 0 again.
        const OrderScreenCartItem before = printedLine(quantity, printed, accepted ? std::optional<int>(accepted) : std::nullopt);
        // The line to reduce sits at index 1 behind another one, so an edit of the wrong line
        // shows up in the check of the first.
        const LineRemoval result = removeLineUnit({line("other", 1), before}, 1);
        if (newQuantity == 0) {
            QCOMPARE(result.lines.size(), size_t(1));
        } else {
            QCOMPARE(result.lines.size(), size_t(2));
            QCOMPARE(result.lines[1].quantity, newQuantity);
            QCOMPARE(result.lines[1].printed(), newPrinted);
            QCOMPARE(result.lines[1].accepted(), newAccepted);
            // Taking a unit away keeps the stamp, unlike "+", which renews it.
            QCOMPARE(result.lines[1].addedAt, before.addedAt);
        }
        QCOMPARE(result.lines[0], line("other", 1));
        QCOMPARE(result.cancellation.has_value(), cancelled > 0);
        if (cancelled) {
            QCOMPARE(result.cancellation->quantity, cancelled);
            // The cancellation holds the line as it was before the minus, with its old quantity;
            // the number of units to cancel is a separate field.
            QCOMPARE(result.cancellation->item, before);
        }
    }

    void depositLineFollows()
    {
        // The result is an index into the list, or -1 for a line without a deposit, as for p2.
        const OrderLines one{line("p1", 2), depositFor("p1", 1), line("p2", 1)};
        QCOMPARE(depositLineOf(one, 0), 1);
        QCOMPARE(depositLineOf(one, 2), -1);
        const LineRemoval gone = removeLineUnit(one, 0);
        QCOMPARE(gone.lines.size(), size_t(2));  // the deposit line of one unit went with it
        QCOMPARE(gone.lines[0].quantity, 1);
        QCOMPARE(gone.lines[1].productId, QStringLiteral("p2"));

        // The last p1 goes, but its deposit line only loses one unit, 6 to 5, and stays behind
        // without the product that triggered it.
        const OrderLines six{line("p1", 1), depositFor("p1", 6)};
        const LineRemoval five = removeLineUnit(six, 0);
        QCOMPARE(five.lines.size(), size_t(1));
        QCOMPARE(five.lines[0].quantity, 5);
        QCOMPARE(five.lines[0].addedAt, QStringLiteral("t0"));  // unchanged

        const OrderLines up = increaseLine(six, 0, "t9");
        QCOMPARE(up[0].quantity, 2);
        QCOMPARE(up[0].addedAt, QStringLiteral("t9"));
        QCOMPARE(up[1].quantity, 7);  // one unit per "+", whatever the deposit quantity
        QCOMPARE(up[1].addedAt, QStringLiteral("t9"));
        QVERIFY(hasCartChanged(up, six));

        // An index past the end or below zero returns the lines as they were, so a stale index
        // changes nothing.
        QCOMPARE(increaseLine(six, 5, "t9"), six);  // a line that is no longer there
        QCOMPARE(removeLineUnit(six, -1).lines, six);
    }

    void timeStampsComeFromThePlatformClock()
    {
        // The fake platform has to exist before the stamps are asked for, as they read its clock.
        // The 42 milliseconds check the padding to three digits.
        test::TestPlatform platform;
        platform.clock().setNow(QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5, 42), Qt::UTC));
        QCOMPARE(utcNowIso(), QStringLiteral("2026-03-14T12:30:05.042Z"));
        // The expected text is worked out through toLocalTime, so the test holds in any time zone.
        // The local stamp has no "Z", unlike the UTC one.
        QCOMPARE(localNowIso(), platform.clock().now().toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
VPOS_TEST_MAIN(OrderModelsTest)
#include "test_order_models.moc"
