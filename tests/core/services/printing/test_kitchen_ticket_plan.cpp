// The one rule for what kitchen and bar get: the units not yet printed, the
// kitchen/bar routing, deposit lines, the ticket lines, and counting printed
// units after the stations' results. Sending, leaving, paying and the
// checkout all plan with these functions.
#include "core/services/printing/kitchen_ticket_plan.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;

namespace {

Product product(const QString& id, double tax, bool deposit = false)
{
    return {.id = id, .name = id, .price = 1.0, .tax = tax, .category = QStringLiteral("c"), .isDepositArticle = deposit};
}

CartItem line(const QString& productId, int quantity, std::optional<int> printed, double tax = 10.0)
{
    return {.productId = productId, .productName = productId, .quantity = quantity, .price = 4.5, .tax = tax,
            .printedQuantity = printed};
}

// The catalogue of the table below.
CatalogData catalog()
{
    CatalogData c;
    c.products = {product("schnitzel", 10), product("bier", 20), product("pfand", 20, true), product("wasser", 0),
                  product("sekt", 20.5), product("saft", 19), product("kaffee", 7)};
    return c;
}

}  // namespace

class KitchenTicketPlanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One line at a time: where it goes and with how many units.
    void oneLine_data()
    {
        QTest::addColumn<QString>("productId");
        QTest::addColumn<double>("lineTax");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("printed");   // -1: absent
        QTest::addColumn<bool>("autoDeposit");
        QTest::addColumn<bool>("withCatalog");
        QTest::addColumn<QString>("station");  // "kitchen", "bar", "deposit" or "" (not planned)
        QTest::addColumn<int>("units");

        QTest::newRow("tax 20 → bar") << "bier" << 10.0 << 2 << -1 << false << true << "bar" << 2;
        QTest::newRow("tax 10 → kitchen") << "schnitzel" << 20.0 << 1 << -1 << false << true << "kitchen" << 1;
        QTest::newRow("tax 19 → kitchen") << "saft" << 19.0 << 1 << 0 << false << true << "kitchen" << 1;
        QTest::newRow("tax 20.5 → kitchen") << "sekt" << 20.5 << 1 << 0 << false << true << "kitchen" << 1;
        QTest::newRow("tax 7 → kitchen") << "kaffee" << 7.0 << 1 << 0 << false << true << "kitchen" << 1;
        QTest::newRow("tax 0 → kitchen") << "wasser" << 20.0 << 1 << 0 << false << true << "kitchen" << 1;
        QTest::newRow("unknown product, own 20 → bar") << "unbekannt" << 20.0 << 1 << 0 << false << true << "bar" << 1;
        QTest::newRow("unknown product, own 10 → kitchen") << "unbekannt" << 10.0 << 1 << 0 << false << true << "kitchen" << 1;
        QTest::newRow("no catalogue: own tax") << "bier" << 10.0 << 1 << 0 << false << false << "kitchen" << 1;
        QTest::newRow("5 with 3 printed: 2") << "schnitzel" << 10.0 << 5 << 3 << false << true << "kitchen" << 2;
        QTest::newRow("all printed: nothing") << "schnitzel" << 10.0 << 3 << 3 << false << true << "" << 0;
        QTest::newRow("printed above quantity: nothing") << "schnitzel" << 10.0 << 2 << 4 << false << true << "" << 0;
        QTest::newRow("negative printed counts as 0") << "schnitzel" << 10.0 << 2 << -3 << false << true << "kitchen" << 2;
        QTest::newRow("deposit article: no ticket") << "pfand" << 20.0 << 2 << 0 << false << true << "deposit" << 2;
        QTest::newRow("deposit left the catalogue: by its tax") << "pfand" << 20.0 << 2 << 0 << false << false << "bar" << 2;
        QTest::newRow("automatic deposit line: no ticket") << "bierpfand" << 20.0 << 6 << -1 << true << true << "deposit" << 6;
    }
    void oneLine()
    {
        QFETCH(QString, productId);
        QFETCH(double, lineTax);
        QFETCH(int, quantity);
        QFETCH(int, printed);
        QFETCH(bool, autoDeposit);
        QFETCH(bool, withCatalog);
        QFETCH(QString, station);
        QFETCH(int, units);
        // -3 stands for a stored negative count, -1 for an absent one.
        CartItem item = line(productId, quantity, printed == -1 ? std::nullopt : std::optional<int>(printed), lineTax);
        if (autoDeposit)
            item.isAutoAddedDeposit = true;
        const CatalogData c = catalog();
        const KitchenTicketPlan plan = planKitchenTickets({item}, withCatalog ? &c : nullptr);
        if (station.isEmpty()) {
            QVERIFY(plan.isEmpty());
            return;
        }
        QCOMPARE(plan.lines.size(), size_t(1));
        const PlannedTicketLine& planned = plan.lines.front();
        const QString got = !planned.station ? QStringLiteral("deposit")
                            : *planned.station == KitchenStation::bar ? QStringLiteral("bar")
                                                                      : QStringLiteral("kitchen");
        QCOMPARE(got, station);
        QCOMPARE(planned.units, units);
        QCOMPARE(planned.item.quantity, units);
        QCOMPARE(plan.hasTicketLines(), station != QLatin1String("deposit"));
    }

    void ticketLinesKeepTheLinesOrderAndDetails()
    {
        CartItem withSide = line("schnitzel", 3, 1);
        withSide.productName = QStringLiteral("Wiener Schnitzel");
        withSide.sides = std::vector<CartItemSide>{{.id = "s1", .name = "Pommes", .price = 0.5},
                                                   {.id = "s2", .name = "ohne Salat", .price = -1.0}};
        withSide.notes = QStringLiteral("ohne Zitrone");
        const std::vector<CartItem> lines{line("bier", 2, std::nullopt), withSide, line("pfand", 1, 0),
                                          line("kaffee", 1, 0)};
        const CatalogData c = catalog();
        const KitchenTicketPlan plan = planKitchenTickets(lines, &c);

        const std::vector<ReceiptItem> kitchen = plan.itemsFor(KitchenStation::kitchen);
        QCOMPARE(kitchen.size(), size_t(2));
        QCOMPARE(kitchen[0].productName, QStringLiteral("Wiener Schnitzel"));
        QCOMPARE(kitchen[0].quantity, 2);
        QCOMPARE(kitchen[0].unitPrice, 4.5);
        QCOMPARE(kitchen[0].totalPrice, 9.0);
        QCOMPARE(kitchen[0].notes, QStringLiteral("ohne Zitrone"));
        QCOMPARE(kitchen[0].modifiers->size(), size_t(2));
        QCOMPARE(kitchen[0].modifiers->at(1).name, QStringLiteral("ohne Salat"));
        QCOMPARE(kitchen[0].modifiers->at(1).price, -1.0);
        QVERIFY(!kitchen[0].taxRate);
        QCOMPARE(kitchen[1].productName, QStringLiteral("kaffee"));
        QCOMPARE(plan.itemsFor(KitchenStation::bar).size(), size_t(1));
        // The plan points back at the lines it came from.
        QCOMPARE(plan.lines[1].lineIndex, size_t(1));
        QCOMPARE(plan.lines[2].lineIndex, size_t(2));
    }

    void cancellationsTakeWholeQuantitiesAndDeposits()
    {
        const std::vector<CartItem> cancelled{line("bier", 2, 2), line("pfand", 1, 1), line("kaffee", 3, std::nullopt),
                                              line("schnitzel", 0, 0)};
        const CatalogData c = catalog();
        const KitchenTicketPlan plan = planCancellationTickets(cancelled, &c);
        const std::vector<ReceiptItem> bar = plan.itemsFor(KitchenStation::bar);
        QCOMPARE(bar.size(), size_t(2));  // the deposit article too, by its tax of 20
        QCOMPARE(bar[1].productName, QStringLiteral("pfand"));
        const std::vector<ReceiptItem> kitchen = plan.itemsFor(KitchenStation::kitchen);
        QCOMPARE(kitchen.size(), size_t(1));
        QCOMPARE(kitchen[0].quantity, 3);
    }

    // Printed units after the stations' results: a station that failed keeps
    // its units new; deposit lines count as handed over.
    void markingFollowsTheStations_data()
    {
        QTest::addColumn<bool>("kitchenDone");
        QTest::addColumn<bool>("barDone");
        QTest::addColumn<QList<int>>("printed");  // schnitzel, bier, pfand; -1 absent
        QTest::newRow("both") << true << true << QList<int>{3, 2, 2};
        QTest::newRow("kitchen only") << true << false << QList<int>{3, -1, 2};
        QTest::newRow("bar only") << false << true << QList<int>{1, 2, 2};
        QTest::newRow("none") << false << false << QList<int>{1, -1, 2};
    }
    void markingFollowsTheStations()
    {
        QFETCH(bool, kitchenDone);
        QFETCH(bool, barDone);
        QFETCH(QList<int>, printed);
        const std::vector<CartItem> lines{line("schnitzel", 3, 1), line("bier", 2, std::nullopt), line("pfand", 2, 0)};
        const CatalogData c = catalog();
        const std::vector<CartItem> marked = markPrinted(lines, planKitchenTickets(lines, &c), kitchenDone, barDone);
        for (int i = 0; i < 3; ++i) {
            const std::optional<int> expected = printed[i] == -1 ? std::nullopt : std::optional<int>(printed[i]);
            QCOMPARE(marked[size_t(i)].printedQuantity, expected);
        }
    }

    // The units handed over count on the lines as they are when the printer
    // answered: what was added meanwhile stays new.
    void handOverCountsOnTheCurrentLines()
    {
        CartItem schnitzelPommes = line("schnitzel", 2, std::nullopt);
        schnitzelPommes.sides = std::vector<CartItemSide>{{.id = "b", .name = "B", .price = 0}, {.id = "a", .name = "A", .price = 0}};
        const std::vector<CartItem> planned{line("schnitzel", 3, 1), line("bier", 2, std::nullopt), schnitzelPommes,
                                            line("pfand", 2, 0)};
        const CatalogData c = catalog();
        const KitchenTicketPlan plan = planKitchenTickets(planned, &c);

        // Meanwhile: a unit more of the plain schnitzel, the bier line moved
        // to the end, the same sides in another order, a new schnitzel line.
        CartItem sidesReordered = schnitzelPommes;
        sidesReordered.sides = std::vector<CartItemSide>{{.id = "a", .name = "A", .price = 0}, {.id = "b", .name = "B", .price = 0}};
        const std::vector<CartItem> current{line("schnitzel", 4, 1), sidesReordered, line("pfand", 2, 0),
                                            line("bier", 3, std::nullopt), line("schnitzel", 1, std::nullopt)};
        QCOMPARE(printedAfterHandOver(planned, plan, true, true, current), (std::vector<int>{3, 2, 2, 2, 0}));
        // The bar failed: its units stay new; the deposit counts as handed over.
        QCOMPARE(printedAfterHandOver(planned, plan, true, false, current), (std::vector<int>{3, 2, 2, 0, 0}));
        // A line taken away while printing: only what is left can be counted.
        const std::vector<CartItem> shrunk{line("schnitzel", 2, 1), line("bier", 1, std::nullopt)};
        QCOMPARE(printedAfterHandOver(planned, plan, true, true, shrunk), (std::vector<int>{2, 1}));
        // Two lines of one product share its handed-over units in their order.
        const std::vector<CartItem> split{line("schnitzel", 2, 1), line("schnitzel", 2, 1)};
        QCOMPARE(printedAfterHandOver(planned, plan, true, true, split), (std::vector<int>{2, 2}));
        const std::vector<CartItem> splitUnprinted{line("schnitzel", 2, 0), line("schnitzel", 2, 0)};
        QCOMPARE(printedAfterHandOver(planned, plan, true, true, splitUnprinted), (std::vector<int>{2, 0}));
    }
};

VPOS_TEST_MAIN(KitchenTicketPlanTest)
#include "test_kitchen_ticket_plan.moc"
