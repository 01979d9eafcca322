// Adding products and "+"/"-" on lines, as tables: which line an addition
// merges into, the automatic deposit line and its units, and the deposit link
// found again after the lines were read back from the server.
#include "features/order/models/cart_additions.h"
#include "features/order/models/line_edits.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::order;

namespace {

// The name repeats the id, so the side lists in the tables can be written as bare ids.
Side side(const QString& id)
{
    Side s;
    s.id = id;
    s.name = id;
    return s;
}

// Every line starts with the time "t0", so a later "t9" proves that an addition touched it. The
// deposit link and the printed quantity stay unset here; tests that need them set them on the
// finished line.
OrderScreenCartItem line(const QString& productId, int quantity, std::vector<Side> sides = {},
                         std::optional<QString> notes = std::nullopt)
{
    OrderScreenCartItem l;
    l.productId = productId;
    l.name = productId;
    l.quantity = quantity;
    l.selectedSides = std::move(sides);
    l.notes = std::move(notes);
    l.addedAt = QStringLiteral("t0");
    return l;
}

// Without a deposit quantity a product that names a deposit counts one unit: one beer gives one
// bottle, while two crates with the quantity 6 give twelve.
Product product(const QString& id, std::optional<QString> deposit = {}, std::optional<int> depositQuantity = {})
{
    Product p;
    p.id = id;
    p.name = id;
    p.price = 2;
    p.tax = 20;
    p.depositProductId = std::move(deposit);
    p.depositQuantity = depositQuantity;
    return p;
}

// Beer names the bottle deposit, a crate of six bottles too, cola the can deposit.
CatalogData catalogue()
{
    CatalogData c;
    Product bottle = product("bottle");
    bottle.price = 0.25;
    // No product "can" is listed although cola names it. The row about a deposit the catalogue
    // lacks depends on that gap.
    c.products = {product("beer", QStringLiteral("bottle")), product("crate", QStringLiteral("bottle"), 6),
                  product("cola", QStringLiteral("can")), bottle};
    return c;
}

// Writes an order as one text, so a whole result is compared in one go: "bottlex6>crate" is six
// bottles added for the crate, "beerx3p2" three beers of which two are printed. An order without
// lines gives an empty text.
QString shape(const OrderLines& lines)
{
    QStringList parts;
    for (const OrderScreenCartItem& l : lines) {
        QString p = l.productId + QLatin1Char('x') + QString::number(l.quantity);
        if (l.isAutoAddedDeposit.value_or(false))
            p += QLatin1Char('>') + l.triggeredByProductId.value_or(QString());
        // Tests whether the quantity is set, not whether it is above zero, so a line with 0
        // printed units reads "p0" and differs from one that has no printed quantity.
        if (l.printedQuantity)
            p += QLatin1Char('p') + QString::number(*l.printedQuantity);
        parts << p;
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

// Works on plain order lines, with no screen and no server. Qt Test runs a slot once for each row
// of the slot with the same name plus "_data", so a new case is usually a new row.
class OrderAdditionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mergeRules_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QStringList>("sides");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("expected");  // index merged into, -1 new line
        // lines: 0 beer plain, 1 beer with sides a+b, 2 beer "ohne Eis", 3 beer sides a + note "warm"
        QTest::newRow("plain: the plain line") << int(AddWay::plain) << QStringList{} << "" << 0;
        QTest::newRow("picker, sides in another order") << int(AddWay::sidePicker) << QStringList{"b", "a"} << "" << 1;
        QTest::newRow("picker, other sides") << int(AddWay::sidePicker) << QStringList{"a"} << "" << -1;
        QTest::newRow("picker, same sides and note") << int(AddWay::sidePicker) << QStringList{"a"} << "warm" << 3;
        QTest::newRow("picker without sides: the plain line") << int(AddWay::sidePicker) << QStringList{} << "" << 0;
        QTest::newRow("keypad note: the line with that note") << int(AddWay::keypadNote) << QStringList{} << "ohne Eis" << 2;
        QTest::newRow("keypad, another note") << int(AddWay::keypadNote) << QStringList{} << "mit Eis" << -1;
        QTest::newRow("flexible price: never merged") << int(AddWay::flexible) << QStringList{} << "" << -1;
    }
    void mergeRules()
    {
        QFETCH(int, way);
        QFETCH(QStringList, sides);
        QFETCH(QString, note);
        QFETCH(int, expected);
        const OrderLines lines{line("beer", 1), line("beer", 1, {side("a"), side("b")}),
                               line("beer", 1, {}, QStringLiteral("ohne Eis")),
                               line("beer", 1, {side("a")}, QStringLiteral("warm"))};
        // The addition says "Bier" where the lines say "beer", so the rows that merge also show
        // that this text plays no part in the match.
        Addition a{QStringLiteral("beer"), QStringLiteral("Bier"), 4.5, 2, {}, std::nullopt, 20};
        for (const QString& id : sides)
            a.sides.push_back(side(id));
        // An empty text in the table means no note at all, so the optional stays unset instead of
        // holding an empty string.
        if (!note.isEmpty())
            a.notes = note;
        QCOMPARE(equalLine(lines, a, AddWay(way)), expected);

        // The index found above must be the line that really changes: a merge makes 1 + 2 = 3
        // units and takes the new time, a miss appends a line of 2 at the end.
        const OrderLines after = addToLines(lines, a, AddWay(way), QStringLiteral("t9"));
        if (expected < 0) {
            QCOMPARE(after.size(), lines.size() + 1);
            QCOMPARE(after.back().quantity, 2);
            QCOMPARE(after.back().addedAt, QStringLiteral("t9"));
        } else {
            QCOMPARE(after.size(), lines.size());
            QCOMPARE(after[size_t(expected)].quantity, 3);
            QCOMPARE(after[size_t(expected)].addedAt, QStringLiteral("t9"));
            QCOMPARE(after[size_t(expected)].selectedSides, lines[size_t(expected)].selectedSides);  // the first addition's
        }
    }

    // A merge keeps printed units: the added ones count as new.
    void mergingKeepsPrintedUnits()
    {
        // Two beers, both printed, plus one more must give three with two printed, which leaves
        // one unit to print.
        OrderLines lines{line("beer", 2)};
        lines[0].printedQuantity = 2;
        const Addition a{QStringLiteral("beer"), QStringLiteral("Bier"), 4.5, 1, {}, std::nullopt, 20};
        QCOMPARE(shape(addToLines(lines, a, AddWay::plain, QStringLiteral("t1"))), QStringLiteral("beerx3p2"));
    }

    void automaticDeposit_data()
    {
        QTest::addColumn<QStringList>("added");  // product:quantity, in order
        QTest::addColumn<QString>("lines");
        QTest::newRow("one beer") << QStringList{"beer:1"} << "bottlex1>beer";
        QTest::newRow("two crates of six") << QStringList{"crate:2"} << "bottlex12>crate";
        QTest::newRow("beer twice raises its line") << QStringList{"beer:1", "beer:2"} << "bottlex3>beer";
        QTest::newRow("two products, one deposit product: two lines") << QStringList{"beer:1", "crate:1"}
                                                                       << "bottlex1>beer bottlex6>crate";
        QTest::newRow("a deposit the catalogue lacks") << QStringList{"cola:1"} << "";
    }
    void automaticDeposit()
    {
        QFETCH(QStringList, added);
        QFETCH(QString, lines);
        const CatalogData c = catalogue();
        OrderLines result;
        for (const QString& entry : added) {
            // The pointer leads into the catalogue and is used unchecked, so a row may name just
            // the products that catalogue() lists.
            const Product* p = productOf(&c, entry.section(QLatin1Char(':'), 0, 0));
            // The entries share one result, so a second beer finds the bottle line of the first: 1
            // + 2 = 3. The product's own line is not added here, which is why the expected texts
            // hold bottles alone.
            result = addAutoDeposit(result, *p, entry.section(QLatin1Char(':'), 1).toInt(), &c, QStringLiteral("t1"));
        }
        QCOMPARE(shape(result), lines);
        QCOMPARE(depositUnits(*productOf(&c, QStringLiteral("crate")), 3), 18);
        // The bottle names no deposit itself, so three of them give 0 units and not the default of
        // one for each.
        QCOMPARE(depositUnits(*productOf(&c, QStringLiteral("bottle")), 3), 0);
    }

    // "+" and "-" move the deposit line by the product's deposit units.
    void plusAndMinusWithTheDeposit_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("afterPlus");
        QTest::addColumn<QString>("afterMinus");
        QTest::newRow("a beer") << "beer" << 1 << 1 << "beerx2 bottlex2>beer" << "";
        QTest::newRow("a crate of six") << "crate" << 1 << 6 << "cratex2 bottlex12>crate" << "";
        // From two crates with twelve bottles, plus gives 18 and minus 6. The p0 shows that a
        // minus which leaves units behind sets the printed quantity, while a plus leaves it unset.
        QTest::newRow("two crates, minus one") << "crate" << 2 << 6 << "cratex3 bottlex18>crate" << "cratex1p0 bottlex6>crate";
    }
    void plusAndMinusWithTheDeposit()
    {
        QFETCH(QString, product);
        QFETCH(int, quantity);
        QFETCH(int, step);
        QFETCH(QString, afterPlus);
        QFETCH(QString, afterMinus);
        OrderLines lines{line(product, quantity), line(QStringLiteral("bottle"), quantity * step)};
        lines[1].isAutoAddedDeposit = true;
        lines[1].triggeredByProductId = product;
        // Both steps start from the same lines, so increaseLine must hand back a changed copy.
        // Otherwise the minus would count from three crates instead of two.
        QCOMPARE(shape(increaseLine(lines, 0, QStringLiteral("t1"), step)), afterPlus);
        QCOMPARE(shape(removeLineUnit(lines, 0, step).lines), afterMinus);
    }

    // Read back from the server, the deposit lines are linked to their products again.
    void depositLinksAfterAReload()
    {
        const CatalogData c = catalogue();
        // None of these lines is marked as a deposit. The last bottle has a note of its own and
        // must stay an ordinary line.
        const OrderLines read{line("crate", 1), line("bottle", 6), line("beer", 2), line("bottle", 2),
                              line("bottle", 1, {}, QStringLiteral("lose"))};
        const OrderLines linked = relinkDeposits(read, &c);
        QCOMPARE(shape(linked), QStringLiteral("cratex1 bottlex6>crate beerx2 bottlex2>beer bottlex1"));
        QCOMPARE(shape(relinkDeposits(linked, &c)), shape(linked));  // twice is once
        // Without a catalogue no product's deposit can be looked up, and the lines come back as
        // they were read.
        QCOMPARE(shape(relinkDeposits(read, nullptr)), shape(read));
    }
};

VPOS_TEST_MAIN(OrderAdditionsTest)
#include "test_order_additions.moc"
