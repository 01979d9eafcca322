// The open-tables view from map data: which carts are listed and how, the
// newest first, the section chips, and the filter that falls back to "Alle"
// when its section has no open table left.
#include "features/map/presentation/open_tables_rules.h"
#include "features/map/presentation/seat_actions.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::opentables;

namespace {

// The stamps share one UTC day, so hour and minute alone decide which cart is newer.
QString at(int hour, int minute) { return QDateTime(QDate(2026, 3, 14), QTime(hour, minute), Qt::UTC).toString(Qt::ISODate); }

// Sides are assigned only when given, so a plain line keeps the member's default instead of an
// empty list.
CartItem line(int quantity, double price, std::optional<QString> addedAt, std::vector<CartItemSide> sides = {})
{
    CartItem item{.productId = QStringLiteral("/product/p"), .productName = QStringLiteral("P"), .quantity = quantity,
                  .price = price, .tax = 10, .addedAt = std::move(addedAt)};
    if (!sides.empty())
        item.sides = std::move(sides);
    return item;
}

Cart cart(QString id, QString seatId, std::vector<CartItem> items, QString status = QStringLiteral("active"))
{
    return Cart{.id = std::move(id), .seatId = std::move(seatId), .items = std::move(items), .status = std::move(status)};
}

// One cart per case: completed, two open on seat t1, one without lines, one in checkout, one on an
// unknown seat, one in a section the map lacks. The seat is written with and without its /seat/
// prefix, so matching must accept both forms.
MapData map()
{
    MapData m;
    m.sections = {Section{.id = "/section/terrasse", .name = "terrasse"}, Section{.id = "/section/stube", .name = "Stube"},
                  Section{.id = "/section/bar", .name = "Bar"}};
    m.seats = {Seat{.id = "/seat/t1", .name = "T1", .section = "/section/stube"},
               Seat{.id = "/seat/t2", .name = "T2", .section = "/section/stube"},
               Seat{.id = "/seat/b1", .name = "B1", .section = "/section/bar"},
               Seat{.id = "/seat/x1", .name = "X1", .section = "/section/gone"}};
    m.carts = {cart("/cart/done", "/seat/t1", {line(1, 9, at(11, 0))}, "completed"),
               cart("/cart/t1", "/seat/t1", {line(2, 4.5, at(12, 5)), line(1, 3, at(11, 50))}),
               cart("/cart/empty", "/seat/t2", {}),
               cart("/cart/b1", "b1", {line(1, 1000, at(12, 40)), line(1, 234.5, std::nullopt)}, "checkout"),
               cart("/cart/t1b", "t1", {line(1, 2, at(11, 0))}),
               cart("/cart/ghost", "/seat/zz9", {line(1, 5, QStringLiteral("kaputt"))}),
               cart("/cart/x1", "/seat/x1", {line(1, 1, at(9, 0))})};
    return m;
}

// Keeps the order of the view, so a single comparison checks both which carts are listed and how
// they are sorted.
QStringList carts(const View& view)
{
    QStringList out;
    for (const Entry& e : view.shown)
        out << e.cartId;
    return out;
}

}  // namespace

// listsEveryOpenCart and sectionFilter take their expected lists and sums from map(), so a cart
// added there changes both.
class OpenTablesRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every open cart with lines, newest activity first; a cart of an unknown
    // seat as "Tisch <key>" without a section and last; totals and positions.
    void listsEveryOpenCart()
    {
        const View view = openTablesView(map(), kAllSections);
        // The latest stamps are 12:40, 12:05, 11:00 and 09:00, and the ghost cart has none that
        // can be read. The completed cart and the one without lines are left out.
        QCOMPARE(carts(view), (QStringList{"/cart/b1", "/cart/t1", "/cart/t1b", "/cart/x1", "/cart/ghost"}));
        QCOMPARE(view.count, 5);
        // Prices are multiplied by quantity: cart t1 gives 2 × 4.5 + 1 × 3 = 12, and b1 gives 1000
        // + 234.5, its line without a stamp included.
        QCOMPARE(view.total, 12.0 + 1234.5 + 2 + 1 + 5);
        const Entry& t1 = view.shown[1];
        QCOMPARE(t1.title, QStringLiteral("T1"));
        QCOMPARE(t1.sectionName, QStringLiteral("Stube"));
        // Quantities are summed, not lines: 2 + 1.
        QCOMPARE(t1.positions, 3);
        // QDateTime compares instants, so this holds whatever zone the machine uses.
        QCOMPARE(t1.lastActivity, QDateTime(QDate(2026, 3, 14), QTime(12, 5), Qt::UTC).toLocalTime());
        QCOMPARE(view.shown[2].title, QStringLiteral("T1"));  // a second open cart of the same seat
        const Entry& x1 = view.shown[3];
        QCOMPARE(x1.title, QStringLiteral("X1"));
        QCOMPARE(x1.sectionId, std::nullopt);  // its section is not in the map
        const Entry& ghost = view.shown[4];
        QCOMPARE(ghost.title, QStringLiteral("Tisch zz9"));
        // A cart whose stamps can't be read gets the epoch as its activity, and that puts it
        // behind the carts with a real stamp.
        QCOMPARE(ghost.lastActivity.toMSecsSinceEpoch(), qint64(0));
        QCOMPARE(ghost.seatKey, QStringLiteral("zz9"));
        // The chips: the sections of the entries, by plain character order.
        QCOMPARE(view.chips, (std::vector<Chip>{{"/section/bar", "Bar"}, {"/section/stube", "Stube"}}));
    }

    void sectionFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("inForce");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("Alle") << "all" << "all" << QStringList{"/cart/b1", "/cart/t1", "/cart/t1b", "/cart/x1", "/cart/ghost"};
        QTest::newRow("a section") << "/section/stube" << "/section/stube" << QStringList{"/cart/t1", "/cart/t1b"};
        // Terrasse is in the map but has no seat there, so no entry carries it.
        QTest::newRow("a section whose tables were paid falls back to Alle")
            << "/section/terrasse" << "all" << QStringList{"/cart/b1", "/cart/t1", "/cart/t1b", "/cart/x1", "/cart/ghost"};
        QTest::newRow("an unknown section falls back to Alle")
            << "/section/weg" << "all" << QStringList{"/cart/b1", "/cart/t1", "/cart/t1b", "/cart/x1", "/cart/ghost"};
    }
    void sectionFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, inForce);
        QFETCH(QStringList, shown);
        const View view = openTablesView(map(), filter);
        QCOMPARE(view.filter, inForce);
        QCOMPARE(carts(view), shown);
        QCOMPARE(view.chips.size(), std::size_t(2));  // the chips stay, to choose another
        // The sum covers the filtered entries: for Stube it is 12 + 2 = 14, not the 1254.5 of all
        // open tables.
        double total = 0;
        for (const Entry& e : view.shown)
            total += e.amount;
        QCOMPARE(view.total, total);
        QCOMPARE(view.count, int(shown.size()));
    }

    void nothingOpen()
    {
        MapData m = map();
        m.carts = {cart("/cart/done", "/seat/t1", {line(1, 9, at(11, 0))}, "completed")};
        // The filter names a real section, yet with no entries left there is neither a chip nor a
        // sum.
        const View view = openTablesView(m, "/section/stube");
        QVERIFY(view.shown.empty());
        QVERIFY(view.chips.empty());
        QCOMPARE(view.total, 0.0);
    }

    // (price + sides) × quantity, modifiers aside.
    void cartTotals()
    {
        CartItem withSides = line(3, 2.5, std::nullopt, {CartItemSide{.id = "a", .name = "A", .price = 0.5},
                                                          CartItemSide{.id = "b", .name = "B", .price = 1.0}});
        withSides.modifiers = std::vector<CartItemModifier>{CartItemModifier{.id = "m", .name = "M", .price = 9, .type = "x"}};
        // (2.5 + 0.5 + 1.0) × 3 = 12; with the modifier's 9 added it would be 39.
        QCOMPARE(cartItemsTotal({withSides}), 12.0);
        // The second line adds 2 × 1.25 = 2.5; a missing stamp does not keep a line out of the
        // sum.
        QCOMPARE(cartItemsTotal({withSides, line(2, 1.25, std::nullopt)}), 14.5);
        QCOMPARE(cartItemsTotal({}), 0.0);
    }
};

// The .moc include must follow because a class with Q_OBJECT is defined in this source file, not
// in a header.
VPOS_TEST_MAIN(OpenTablesRulesTest)
#include "test_open_tables_rules.moc"
