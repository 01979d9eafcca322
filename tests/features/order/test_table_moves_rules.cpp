// The rules of moving a table from the order screen: which seats receive a
// move and which count as taken, the split selection by line identity, what
// a split costs and leaves, the lines sent to the back end, and the record
// that hands a split part to the checkout (read back by the checkout).
#include "features/checkout/models/checkout_rules.h"
#include "features/order/models/table_moves.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::order;

namespace {

OrderScreenCartItem line(const char* id, int quantity, double price, int printed = 0, const char* addedAt = "2026-03-14T11:00:00.000")
{
    OrderScreenCartItem l;
    l.productId = QString::fromLatin1(id);
    l.name = QString::fromLatin1(id);
    l.quantity = quantity;
    l.price = price;
    l.tax = 10;
    if (printed > 0)
        l.printedQuantity = printed;
    l.addedAt = QString::fromLatin1(addedAt);
    return l;
}

Seat seat(const char* id, bool active = true, const char* section = "/section/1")
{
    Seat s;
    s.id = QString::fromLatin1(id);
    s.name = s.id.section(QLatin1Char('/'), -1);
    s.active = active;
    s.section = QString::fromLatin1(section);
    return s;
}

Cart cart(const char* seatId, const char* status, int lines)
{
    Cart c;
    c.id = QStringLiteral("/cart/") + QString::fromLatin1(seatId).section(QLatin1Char('/'), -1);
    c.seatId = QString::fromLatin1(seatId);
    c.status = QString::fromLatin1(status);
    for (int i = 0; i < lines; ++i)
        c.items.push_back(CartItem{.productId = "p", .productName = "p", .quantity = 1, .price = 1});
    return c;
}

QStringList ids(const std::vector<Seat>& seats)
{
    QStringList out;
    for (const Seat& s : seats)
        out << s.id;
    return out;
}

}  // namespace

class TableMovesRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void targets()
    {
        MapData map;
        map.seats = {seat("/seat/12"),          seat("/seat/13"),
                     seat("/seat/14", false),   seat("/seat/special-voucher-wien"),
                     seat("special-deposit-return-wien"), seat("/seat/pre-order-5"),
                     seat("/seat/customer-42"), seat("/seat/special-personal-wien"),
                     seat("/seat/15")};
        // Its own seat, inactive seats, voucher sales, deposit returns, pre-orders and customers never.
        QCOMPARE(ids(offeredTargets(QStringLiteral("12"), map)),
                 (QStringList{"/seat/13", "/seat/special-personal-wien", "/seat/15"}));
        QVERIFY(isBlockedTransferTarget(QStringLiteral("customer-7")));
        QVERIFY(!isBlockedTransferTarget(QStringLiteral("/seat/special-bruch-wien")));

        // Taken: an open cart with lines; a bare seat id in the cart still marks its seat.
        map.carts = {cart("13", "checkout", 1), cart("/seat/15", "completed", 2), cart("/seat/special-personal-wien", "active", 0)};
        QVERIFY(isOccupiedTarget(seat("/seat/13"), map));
        QVERIFY(!isOccupiedTarget(seat("/seat/15"), map));
        QVERIFY(!isOccupiedTarget(seat("/seat/special-personal-wien"), map));
    }

    // Choices follow their lines, not positions: a line put in front, or
    // another line changed, leaves them on their own lines; a changed chosen
    // line drops its choice.
    void selectionByIdentity()
    {
        OrderLines lines{line("beer", 3, 4.2), line("soup", 2, 5.0), line("cake", 1, 3.5)};
        SplitSelection s;
        s.add(lines, 1);
        s.add(lines, 0);
        s.add(lines, 1);
        s.add(lines, 2);
        s.add(lines, 2);  // one unit only
        QCOMPARE(s.unitsPerLine(lines), (std::vector<int>{1, 2, 1}));
        s.takeBack(lines, 2);  // back to none: the entry goes
        s.add(lines, 2);       // ... and comes again at the end
        QCOMPARE(s.entries().back().line.productId, QStringLiteral("cake"));

        OrderLines moved{line("tea", 1, 3.0), lines[0], lines[1].copyWith(5), lines[2]};
        QVERIFY(s.keepOnly(moved));  // the soup changed
        QCOMPARE(s.unitsPerLine(moved), (std::vector<int>{0, 1, 0, 1}));
        QCOMPARE(s.entries().size(), std::size_t(2));
        QVERIFY(!s.keepOnly(moved));

        // Two equal lines are two lines: each choice keeps to one of them.
        OrderLines twins{line("beer", 1, 4.2), line("beer", 1, 4.2)};
        SplitSelection t;
        t.add(twins, 1);
        t.add(twins, 0);
        QCOMPARE(t.unitsPerLine(twins), (std::vector<int>{1, 1}));
        t.add(twins, 0);  // no more units than the line has
        QCOMPARE(t.unitsPerLine(twins), (std::vector<int>{1, 1}));
    }

    void totalsItemsAndRemainingLines()
    {
        OrderScreenCartItem schnitzel = line("schnitzel", 3, 4.0, 2);
        schnitzel.selectedSides = {Side{.id = "s1", .name = "Salat", .price = 0.5}, Side{.id = "s2", .name = "Pommes", .price = 1.0}};
        schnitzel.notes = QStringLiteral("ohne Zwiebel");
        const OrderLines lines{schnitzel, line("beer", 2, 4.2)};
        SplitSelection s;
        s.add(lines, 0);
        s.add(lines, 0);
        QCOMPARE(unitPrice(lines[0]), 5.5);
        const SplitTotals t = splitTotals(lines, s);
        QCOMPARE(t.splitAmount, 11.0);
        QCOMPARE(t.remainingAmount, 13.9);
        QCOMPARE(t.splitUnits, 2);
        QCOMPARE(t.remainingUnits, 3);

        // Sent: the chosen units, at most as many printed; sides with id, name and price.
        const std::vector<CartItem> items = splitItems(lines, s);
        QCOMPARE(items.size(), std::size_t(1));
        QCOMPARE(items[0].quantity, 2);
        QCOMPARE(items[0].printedQuantity, std::optional<int>(2));
        QCOMPARE(items[0].productName, QStringLiteral("schnitzel"));
        QCOMPARE(items[0].notes, std::optional<QString>("ohne Zwiebel"));
        QCOMPARE(items[0].sides->at(1), (CartItemSide{.id = "s2", .name = "Pommes", .price = 1.0}));

        // Left: 1 unit with 1 printed; a line with every unit chosen goes.
        const OrderLines after = linesAfterSplit(lines, s);
        QCOMPARE(after.size(), std::size_t(2));
        QCOMPARE(after[0].quantity, 1);
        QCOMPARE(after[0].printedQuantity, std::optional<int>(1));
        SplitSelection all;
        for (int i = 0; i < 2; ++i)
            all.add(lines, 1);
        QCOMPARE(linesAfterSplit(lines, all).size(), std::size_t(1));

        // One unit of a line of 3 with 2 printed carries 1 printed; the line keeps 2 and 2.
        SplitSelection one;
        one.add(lines, 0);
        QCOMPARE(splitItems(lines, one)[0].printedQuantity, std::optional<int>(1));
        QCOMPARE(linesAfterSplit(lines, one)[0].quantity, 2);
        QCOMPARE(linesAfterSplit(lines, one)[0].printedQuantity, std::optional<int>(2));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("seatId");
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("seatKey");
        QTest::addColumn<QString>("sectionKey");
        QTest::newRow("a table's key") << "12" << false << "/section/garten" << "12" << "garten";
        QTest::newRow("a full seat id") << "/seat/12" << false << "/branch/wien/section/3" << "12" << "3";
        QTest::newRow("kiosk") << "kiosk" << true << "/section/1" << "kiosk" << "kiosk";
        QTest::newRow("no seat id") << "" << false << "" << "kiosk" << "kiosk";
        QTest::newRow("seat not loaded yet") << "12" << false << "(none)" << "12" << "unknown";
    }
    void keys()
    {
        QFETCH(QString, seatId);
        QFETCH(bool, kiosk);
        QFETCH(QString, section);
        QFETCH(QString, seatKey);
        QFETCH(QString, sectionKey);
        QCOMPARE(splitSeatKey(seatId), seatKey);
        QCOMPARE(splitSectionKey(kiosk, section == QLatin1String("(none)") ? std::nullopt : std::optional<QString>(section)),
                 sectionKey);
        QCOMPARE(splitHandOverKey(QStringLiteral("wien"), seatId), QStringLiteral("split_cart_wien_") + seatKey);
        // The checkout finds it under the seat of its own route.
        QCOMPARE(splitHandOverKey(QStringLiteral("wien"), seatId), checkout::splitHandOverKey(QStringLiteral("wien"), seatKey));
    }

    // The record's exact form, and the checkout reading it back.
    void handOverRecord()
    {
        OrderScreenCartItem soup = line("soup", 3, 4.5, 2);
        soup.selectedSides = {Side{.id = "b", .name = "Brot", .price = 0.5, .tax = 10}};
        soup.notes = QStringLiteral("heiß");
        const OrderLines lines{line("beer", 2, 4.2), soup};
        SplitSelection s;
        s.add(lines, 1);
        s.add(lines, 0);
        const QString text = splitHandOverJson(QStringLiteral("/cart/9"), lines, s);
        QCOMPARE(text,
                 QStringLiteral(R"({"cartId":"/cart/9","items":[)"
                                R"({"productId":"soup","name":"soup","price":4.5,"quantity":1,"printedQuantity":1,"tax":10.0,)"
                                R"("selectedSides":[{"id":"b","name":"Brot","price":0.5}],"notes":"heiß"},)"
                                R"({"productId":"beer","name":"beer","price":4.2,"quantity":1,"printedQuantity":0,"tax":10.0,)"
                                R"("selectedSides":[],"notes":null}]})"));
        QCOMPARE(splitHandOverJson(std::nullopt, {}, SplitSelection{}), QStringLiteral(R"({"cartId":null,"items":[]})"));

        const checkout::SplitHandOver read = checkout::readSplitHandOver(text, QStringLiteral("12"), QDateTime::currentDateTime());
        QCOMPARE(read.sourceCartId, std::optional<QString>("/cart/9"));
        QCOMPARE(read.cart.items.size(), std::size_t(2));
        QCOMPARE(read.cart.items[0].productId, QStringLiteral("soup"));
        QCOMPARE(read.cart.items[0].sides->front().name, QStringLiteral("Brot"));
        QCOMPARE(read.cart.items[1].notes, std::nullopt);

        // A chosen line that has gone is no hand-over.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, splitHandOverJson(std::nullopt, {lines[0]}, s));
    }
};

VPOS_TEST_MAIN(TableMovesRulesTest)
#include "test_table_moves_rules.moc"
