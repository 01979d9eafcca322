// The orders screen's rules without a widget: which invoices a chip and a
// search let through (and the memo that spares a rebuild the work), the VAT
// by rate of an invoice, the actions it offers, the money text, and reading
// the list and the payment methods.
#include "core/models/order.h"
#include "features/orders/models/order_payment_method.h"
#include "features/orders/models/orders_rules.h"
#include "features/orders/services/order_requests.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::orders;

// Builds invoices in memory, hands them to the filter, VAT, action, text and JSON functions, and
// compares what comes back, mostly as the text the till would show. Larger cases are tables: a
// _data slot fills typed columns and the slot of the same name fetches one row at a time, which is
// why a vector of OrderItem is declared as a meta type here. The date is passed in as a constant
// and times are built in the local zone, so the results depend neither on the day nor on the
// machine's time zone. Tests share no mutable state: each makes its own filter and its own list.
Q_DECLARE_METATYPE(std::vector<vpos::OrderItem>)

namespace {

// Times in the local zone, as the clock of the till reads them.
QString localIso(int day, int hour, int minute)
{
    // The hour is meant locally but stored in UTC, so the text differs by zone while the local day
    // stays the same. At UTC+1, 11:00 on 14 March becomes 2026-03-14T10:00:00.000Z. A fixed UTC
    // text would move the 23:00 invoice to another day in some zones.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime).toUTC().toString(Qt::ISODateWithMs);
}

// Fills what the filter, status and time tests read; items and amounts keep the defaults of Order.
// The names go through fromUtf8 so that they may hold umlauts, while number and prefix must stay
// Latin-1.
Order order(const char* number, int day, int hour, bool paid, bool canceled, const char* seat = "T1",
            const char* section = "Stube", const char* staff = "Maria Gruber", const char* prefix = "RE-")
{
    Order o;
    o.id = QStringLiteral("/invoice/") + QLatin1String(number);
    o.invoicePrefix = QLatin1String(prefix);
    o.invoiceNumber = QLatin1String(number);
    o.seatName = QString::fromUtf8(seat);
    o.sectionName = QString::fromUtf8(section);
    o.staffName = QString::fromUtf8(staff);
    o.createdAt = localIso(day, hour, 0);
    o.isPaid = paid;
    o.isCanceled = canceled;
    return o;
}

// The list of every filter test: today is 14 March.
std::shared_ptr<const std::vector<Order>> sampleList()
{
    // Each call makes a new list object, which matters to the memo: two calls give equal contents
    // but count as two lists. The rows are not sorted by time, so the expected numbers also show
    // that filtering keeps the order of the list.
    return std::make_shared<const std::vector<Order>>(std::vector<Order>{
        order("1001", 14, 11, true, false, "T1", "Stube", "Maria Gruber"),
        order("1002", 13, 23, true, false, "G4", "Gastgarten", "Thomas Berger"),   // late yesterday
        order("1003", 14, 9, true, true, "B2", "Bar", "Lisa Wimmer"),              // paid and cancelled
        order("1004", 14, 10, false, false, "T 7", "Stube", "Stefan Hofer"),       // neither
        order("1005", 11, 19, false, true, "T2", "Stube", "Sophie Moser", "X"),    // cancelled only
    });
}

const QDate kToday(2026, 3, 14);

// The rows point into the list that was filtered, so the numbers are copied out while that list
// still lives.
QStringList numbers(const std::vector<const Order*>& rows)
{
    QStringList out;
    for (const Order* o : rows)
        out << o->invoiceNumber;
    return out;
}

// Quantity is 1, so unit price and total agree. The total includes the VAT; tax and taxRate are
// passed separately because the rows test how each of them is read.
OrderItem item(double total, double tax, double taxRate)
{
    return OrderItem{.productName = QStringLiteral("Artikel"), .quantity = 1, .unitPrice = total, .total = total,
                     .tax = tax, .taxRate = taxRate};
}

}  // namespace

class OrdersRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The filter travels as int and is cast back in filterAndSearch, so the enum needs no meta
    // type of its own. Values must follow the order and the types of the columns.
    void filterAndSearch_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const auto all = int(OrderFilter::all), today = int(OrderFilter::today), paid = int(OrderFilter::paid),
                   canceled = int(OrderFilter::canceled);
        QTest::newRow("Alle") << all << "" << QStringList{"1001", "1002", "1003", "1004", "1005"};
        // Calendar days in local time: 23:00 yesterday is not today.
        QTest::newRow("Heute") << today << "" << QStringList{"1001", "1003", "1004"};
        // One flag each: paid and cancelled passes both chips, neither passes none.
        QTest::newRow("Bezahlt") << paid << "" << QStringList{"1001", "1002", "1003"};
        QTest::newRow("Storniert") << canceled << "" << QStringList{"1003", "1005"};
        // The query spans the seam: "e-100" is found in RE-1001 to RE-1004 but not in X1005, whose
        // prefix has no "E-".
        QTest::newRow("prefix and number as one text") << all << "e-100" << QStringList{"1001", "1002", "1003", "1004"};
        QTest::newRow("prefix and number across") << all << "x10" << QStringList{"1005"};
        QTest::newRow("case never matters") << all << "GARTEN" << QStringList{"1002"};
        QTest::newRow("section") << today << "stube" << QStringList{"1001", "1004"};
        QTest::newRow("table") << all << "b2" << QStringList{"1003"};
        QTest::newRow("staff") << all << "sophie" << QStringList{"1005"};
        // Not trimmed: a trailing blank matches only texts that hold it.
        QTest::newRow("trailing blank") << all << "t " << QStringList{"1004"};
        // Both conditions must hold: 1005 passes the chip as well, but its staff name does not
        // match.
        QTest::newRow("filter and search together") << canceled << "wimmer" << QStringList{"1003"};
        QTest::newRow("nothing") << all << "zzz" << QStringList{};
    }
    void filterAndSearch()
    {
        QFETCH(int, filter);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        OrderListFilter f;
        // The temporary list lives until the end of this full expression, long enough for
        // numbers() to copy from the returned pointers.
        QCOMPARE(numbers(f.run(sampleList(), OrderFilter(filter), query, kToday)), expected);
    }

    // A rebuild with the same list object, filter and query does not filter
    // again; a reload (a new list object) or a new query does.
    void theMemoKeepsTheLastRun()
    {
        const auto list = sampleList();
        OrderListFilter f;
        const std::vector<const Order*> first = f.run(list, OrderFilter::today, QString(), kToday);
        f.run(list, OrderFilter::today, QString(), kToday);
        // Two equal calls leave the count at 1, so the second was answered from the memo.
        QCOMPARE(f.filterCount(), 1);
        QCOMPARE(f.run(list, OrderFilter::today, QStringLiteral("maria"), kToday).size(), size_t(1));
        QCOMPARE(f.filterCount(), 2);
        // A copy with the same contents at a new address: the memo must go by the list object, not
        // by equality. Otherwise it would hand out pointers into a list that may already be gone.
        const auto reloaded = std::make_shared<const std::vector<Order>>(*list);
        const std::vector<const Order*> again = f.run(reloaded, OrderFilter::today, QStringLiteral("maria"), kToday);
        QCOMPARE(f.filterCount(), 3);
        // Compares addresses, since the invoice numbers are the same in both lists and would not
        // tell them apart.
        QCOMPARE(again.front(), &reloaded->front());  // rows of the new list, not of the old one
    }

    // An invoice whose time is no time stamp is never "today" and still listed under "Alle".
    void anUnreadableTimeIsNeverToday()
    {
        auto list = std::make_shared<std::vector<Order>>(std::vector<Order>{order("1", 14, 10, true, false)});
        (*list)[0].createdAt = QStringLiteral("gestern");
        OrderListFilter f;
        QVERIFY(f.run(list, OrderFilter::today, QString(), kToday).empty());
        QCOMPARE(f.run(list, OrderFilter::all, QString(), kToday).size(), size_t(1));
        // A time that cannot be parsed is shown as the text that came, not as an empty field.
        QCOMPARE(createdAtText((*list)[0]), QStringLiteral("gestern"));
    }

    // The VAT is taken out of a gross total: 11.90 at 19 % contains 11.90 * 19 / 119 = 1.90. The
    // rows also fix how an ambiguous tax value is read when taxRate is 0: below the total it is an
    // amount, otherwise a rate.
    void vatByRate_data()
    {
        QTest::addColumn<std::vector<OrderItem>>("items");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("taxRate as a fraction") << std::vector<OrderItem>{item(11.90, 0, 0.19)} << QStringList{"MwSt 19%=€1.90"};
        QTest::newRow("tax as the amount contained") << std::vector<OrderItem>{item(11.90, 1.90, 0)} << QStringList{"MwSt 19%=€1.90"};
        // 19 is not below 10.00, so it is 19 %: 10.00 * 19 / 119 = 1.597, shown as 1.60.
        QTest::newRow("tax not below the total: a percentage") << std::vector<OrderItem>{item(10.00, 19, 0)}
                                                               << QStringList{"MwSt 19%=€1.60"};
        // The rate is derived from the amount: 0.19 / 9.81 = 1.94 %, labelled 2 %. The amount
        // stays 0.19; worked out again from the rounded 2 % it would be 0.20.
        QTest::newRow("small tax below the total: an amount") << std::vector<OrderItem>{item(10.00, 0.19, 0)}
                                                              << QStringList{"MwSt 2%=€0.19"};
        // 0.19 is not below 0.10, so it is a rate, and below 1 it is a fraction: 0.10 * 19 / 119 =
        // 0.016, shown as 0.02.
        QTest::newRow("tax as a fraction") << std::vector<OrderItem>{item(0.10, 0.19, 0)} << QStringList{"MwSt 19%=€0.02"};
        QTest::newRow("taxRate rounding to 0 adds nothing") << std::vector<OrderItem>{item(10, 0, 0.004)} << QStringList{};
        // Only the label is rounded: 0.5 % becomes 1 %, but the amount uses the exact rate, 10 *
        // 0.005 / 1.005 = 0.05. With 1 % it would be 0.10.
        QTest::newRow("taxRate rounding to 1") << std::vector<OrderItem>{item(10, 0, 0.005)} << QStringList{"MwSt 1%=€0.05"};
        // A rate the back end sends in percent is not multiplied again.
        QTest::newRow("taxRate in percent") << std::vector<OrderItem>{item(12.00, 2.00, 20)} << QStringList{"MwSt 20%=€2.00"};
        // Lines of one rate are added up, 2.00 + 1.00 = 3.00 at 20 %, and the rows are sorted by
        // rate although the 20 % line comes first.
        QTest::newRow("two rates, ascending") << std::vector<OrderItem>{item(12.00, 0, 0.2), item(10.70, 0, 0.07), item(6.00, 0, 0.2)}
                                              << QStringList{"MwSt 7%=€0.70", "MwSt 20%=€3.00"};
        // 1.90 - 3.80 = -1.90: a rate whose sum is negative keeps its row.
        QTest::newRow("a negative line lowers its rate") << std::vector<OrderItem>{item(11.90, 0, 0.19), item(-23.80, 0, 0.19)}
                                                         << QStringList{"MwSt 19%=€-1.90"};
        QTest::newRow("no rates") << std::vector<OrderItem>{item(5, 0, 0), item(3, 0, 0)} << QStringList{};
    }
    void vatByRate()
    {
        QFETCH(std::vector<OrderItem>, items);
        QFETCH(QStringList, rows);
        Order o;
        o.items = items;
        QStringList shown;
        // Label and amount are joined into one text, so a single comparison covers rate, amount,
        // order and number of rows.
        for (const TaxRow& row : buildTaxBreakdownRows(o))
            shown << row.label() + QLatin1Char('=') + money(row.amount);
        QCOMPARE(shown, rows);
    }

    // The VAT of the rows is added in whole cents: three lines of €0.05 at
    // 19 % contain €0.01 each, not €0.02 together.
    void vatIsAddedInCents()
    {
        Order o;
        o.items = {item(0.05, 0, 0.19), item(0.05, 0, 0.19), item(0.05, 0, 0.19)};
        // Each line gives 0.05 * 19 / 119 = 0.008, rounded to 1 cent, so 3 in all. Rounding only
        // the sum, 0.024, would give 2.
        QCOMPARE(buildTaxBreakdownRows(o), (std::vector<TaxRow>{{19, 3}}));
    }

    void statusAndActions()
    {
        const Order paid = order("1", 14, 10, true, false);
        const Order both = order("2", 14, 10, true, true);
        const Order open = order("3", 14, 10, false, false);
        QCOMPARE(statusLabel(statusOf(paid)), QStringLiteral("Bezahlt"));
        // Cancelled wins over paid when both flags are set.
        QCOMPARE(statusLabel(statusOf(both)), QStringLiteral("Storniert"));
        QCOMPARE(statusLabel(statusOf(open)), QStringLiteral("Offen"));
        const auto labels = [](const Order& o) {
            QStringList out;
            for (OrderAction a : offeredActions(o))
                out << actionLabel(a);
            return out;
        };
        // The labels are compared in order, so moving an action fails here too. A cancelled
        // invoice keeps only the last three.
        QCOMPARE(labels(open), (QStringList{"Zahlungsart ändern", "Rechnung stornieren", "Rechnung wiederherstellen",
                                            "Bon drucken", "A4 Rechnung drucken", "Digitale Rechnung teilen"}));
        QCOMPARE(labels(both), (QStringList{"Bon drucken", "A4 Rechnung drucken", "Digitale Rechnung teilen"}));
    }

    void moneyText()
    {
        QCOMPARE(money(12.5), QStringLiteral("€12.50"));
        QCOMPARE(money(-3.0), QStringLiteral("€-3.00"));
        // A negative amount that rounds to zero must lose its minus sign.
        QCOMPARE(money(-0.001), QStringLiteral("€0.00"));
        // A double is read as euros, Cents as whole cents; passing the wrong type would shift the
        // amount by a factor of 100.
        QCOMPARE(money(Cents(123456)), QStringLiteral("€1234.56"));
        // The stored UTC time is turned back into local time for display, undoing localIso.
        QCOMPARE(createdAtText(order("1", 14, 9, true, false)), QStringLiteral("14.03.2026 09:00"));
    }

    // The list fails as a whole, but names the invoice it could not read.
    void anUnreadableInvoiceIsNamed_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("message");
        QTest::newRow("by prefix and number") << QByteArray(R"({"invoicePrefix": "RE-", "invoiceNumber": "1002", "total": "x"})")
                                              << QStringLiteral("Die Rechnung RE-1002 konnte nicht gelesen werden.");
        // There is no number to name, so the place counts from 1: the element follows one good
        // invoice and is Nr. 2.
        QTest::newRow("without a number: by its place") << QByteArray(R"({"id": 7})")
                                                        << QStringLiteral("Die Rechnung Nr. 2 der Liste konnte nicht gelesen werden.");
    }
    void anUnreadableInvoiceIsNamed()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, message);
        const QByteArray good = R"({"id": "/invoice/1", "seatId": "/seat/t1", "sectionId": "/section/s", "seatName": "T1",
            "sectionName": "Stube", "invoiceNumber": "1001", "invoicePrefix": "RE-", "subtotal": 1, "tax": 0.1,
            "total": 1.1, "tip": 0, "isPaid": true, "isCanceled": false, "paymentMethod": "Bar", "staffName": "Anna",
            "createdAt": "2026-03-14T10:00:00.000Z", "items": []})";
        // The good invoice alone must be readable, or the failure below could not be put down to
        // the second element.
        QCOMPARE(readOrders(json::parse(QByteArray("{\"orders\": [") + good + "]}")).size(), size_t(1));
        try {
            readOrders(json::parse(QByteArray("{\"orders\": [") + good + ", " + element + "]}"));
            // Reached only when readOrders did not throw; without it a list read by mistake would
            // pass the test.
            QFAIL("the list was read");
        } catch (const UnreadableOrderError& e) {
            QCOMPARE(e.message(), message);
            // The text shown to the user is the exception's own message, not a general one.
            QCOMPARE(userText(std::make_exception_ptr(e)), message);
        }
        // When "orders" is no array or is absent there is no invoice to name, so a FormatError is
        // expected.
        QVERIFY_THROWS_EXCEPTION(json::FormatError, readOrders(json::parse(QByteArray(R"({"orders": {}})"))));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, readOrders(json::parse(QByteArray(R"({"rechnungen": []})"))));
    }

    // The three flags must be there as true or false, though nothing keeps them.
    void paymentMethodsNeedTheirFlags()
    {
        const auto read = [](const char* text) { return readPaymentMethods(json::parse(QByteArray(text))); };
        const std::vector<OrderPaymentMethod> methods = read(
            R"({"payments": [{"id": "/payment/bar", "name": "Bar", "isCash": true, "isCard": false, "isDefault": true, "icon": "cash"}]})");
        // Only id and name are kept; the flags and the icon leave no trace in the result.
        QCOMPARE(methods, (std::vector<OrderPaymentMethod>{{QStringLiteral("/payment/bar"), QStringLiteral("Bar")}}));
        // isCard is left out here and null in the next case; neither may be taken as false.
        QVERIFY_THROWS_EXCEPTION(json::FormatError,
                                 read(R"({"payments": [{"id": "a", "name": "A", "isCash": true, "isDefault": true}]})"));
        QVERIFY_THROWS_EXCEPTION(json::FormatError,
                                 read(R"({"payments": [{"id": "a", "name": "A", "isCash": true, "isCard": null, "isDefault": true}]})"));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, read(R"({"methods": []})"));
    }

    // Ids reach the paths as they are; only what would change the request is encoded.
    void idsInPaths()
    {
        // The id brings its own leading slash, so the path holds two; slashes are neither merged
        // nor encoded.
        QCOMPARE(pathOf(QStringLiteral("/api/pos/order/"), QStringLiteral("/invoice/1001")),
                 QStringLiteral("/api/pos/order//invoice/1001"));
        // Left as they are, "?" would start a query and "#" a fragment, cutting the id short; "="
        // is encoded along with them.
        QCOMPARE(pathOf(QStringLiteral("/api/pos/orders/"), QStringLiteral("wien?x=1#a")),
                 QStringLiteral("/api/pos/orders/wien%3Fx%3D1%23a"));
    }
};

VPOS_TEST_MAIN(OrdersRulesTest)
#include "test_orders_rules.moc"
