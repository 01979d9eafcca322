/*
 * Checks how orders, order lines and booking log entries are read from JSON, and how time stamps
 * are parsed. Two builders hold one well-formed JSON text per record and swap a single piece of
 * it, so a test row shows just the piece that matters. The text then goes through read, when the
 * values are wanted, or through failureOf, which gives the failing place as "Type.key" and an
 * empty string when the read succeeds. Table-driven tests come in pairs: the slot ending in _data
 * fills the rows, and its partner runs once per row. The tests share no state and can run in any
 * order.
 */
#include "core/models/bonier_protokoll.h"
#include "core/models/date_time.h"
#include "core/models/order.h"

#include "core/models/record_test_helpers.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using test::failureOf;
using test::keysOf;
using test::read;

namespace {

// Gives the sample order with every occurrence of the first text replaced by the second. A text
// that does not occur leaves the sample well-formed, so a row that expects a failure then gets an
// empty string and fails.
QByteArray orderWith(const QByteArray& replace, const QByteArray& with)
{
    // The order total is 12 and the line total 10 on purpose: the pattern "total":10, with its
    // opening quote matches the line alone, since in "subtotal":10, the word total has no quote
    // before it.
    QByteArray text = R"({"id":"/order/1","seatId":"/seat/t1","sectionId":"/section/a","seatName":"T1","sectionName":"Garten",
        "invoiceNumber":"17","invoicePrefix":"R","subtotal":10,"tax":2,"total":12,"tip":0.5,"isPaid":true,"isCanceled":false,
        "cancelReason":null,"paymentMethod":"Bar","staffName":"Anna","createdAt":"2024-05-01T18:30:00.000Z",
        "completedAt":"2024-05-01T18:31:00.000Z",
        "items":[{"productName":"Bier","quantity":2,"unitPrice":5,"total":10,"tax":1.67,"taxRate":20,"notes":"kalt"}]})";
    // Called with two empty arguments the function hands out the untouched sample.
    if (!replace.isEmpty())
        text.replace(replace, with);
    return text;
}

// Works as orderWith does, for a log entry that fills the optional parts too: a side, notes and
// metadata. Tests that change the sample must keep the brackets balanced, or the text fails as
// JSON before any key is looked at.
QByteArray entryWith(const QByteArray& replace, const QByteArray& with)
{
    QByteArray text = R"({"id":"e1","cartId":"/cart/1","seatId":"/seat/t1","timestamp":"2024-05-01T18:30:00.000Z",
        "staffId":"/staff/anna","staffName":"Anna","action":"cart-transferred",
        "items":[{"productId":"p","productName":"Bier","quantity":2,"price":4.5,
                  "sides":[{"id":"s1","name":"Zitrone","price":0}],"notes":"kalt"}],
        "metadata":{"fromSeatId":"/seat/t1","toSeatId":"/seat/t2","previousQuantity":1,"newQuantity":2,
                    "printedToKitchen":true,"printedToBar":false}})";
    if (!replace.isEmpty())
        text.replace(replace, with);
    return text;
}

}  // namespace

// Q_OBJECT and the private slots are what Qt Test needs to find the tests. A _data slot has to
// keep the exact name of its partner, or the partner runs without rows and its QFETCH finds
// nothing.
class OrderRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAnOrder()
    {
        const Order order = read<Order>(orderWith({}, {}));
        QCOMPARE(order.sectionName, QStringLiteral("Garten"));
        // The sample writes 10 without a fraction, so this also shows that an amount accepts a
        // whole JSON number.
        QCOMPARE(order.subtotal, 10.0);
        QCOMPARE(order.tip, 0.5);
        QVERIFY(order.isPaid);
        QCOMPARE(order.fullInvoiceNumber(), QStringLiteral("R17"));
        QCOMPARE(order.items.size(), std::size_t(1));
        QCOMPARE(order.items[0].taxRate, 20.0);
        QCOMPARE(order.createdAtDate(), QDateTime(QDate(2024, 5, 1), QTime(18, 30), Qt::UTC).toLocalTime());
        // Two QDateTime values are equal when they mean the same instant, whatever their zone. The
        // comparison above would pass for a UTC result as well, so the local time spec needs its
        // own check.
        QCOMPARE(order.createdAtDate().timeSpec(), Qt::LocalTime);

        // The keys that are checked and not kept may be absent where optional.
        QCOMPARE(failureOf<Order>(orderWith(R"("cancelReason":null,)", "").replace(R"("completedAt":"2024-05-01T18:31:00.000Z",)", "")),
                 QString());
    }

    void brokenOrdersFail_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no sectionId") << orderWith(R"("sectionId":"/section/a",)", "") << "Order.sectionId";
        QTest::newRow("sectionId a number") << orderWith(R"("sectionId":"/section/a")", R"("sectionId":4)") << "Order.sectionId";
        // The sample has null here and reads well, so null and an absent key are accepted while
        // another type is refused, although the value is not kept.
        QTest::newRow("cancelReason a number") << orderWith(R"("cancelReason":null)", R"("cancelReason":3)")
                                               << "Order.cancelReason";
        QTest::newRow("completedAt a flag") << orderWith(R"("completedAt":"2024-05-01T18:31:00.000Z")", R"("completedAt":true)")
                                            << "Order.completedAt";
        // Null does not stand for zero here: the tip has to be a number.
        QTest::newRow("tip null") << orderWith(R"("tip":0.5)", R"("tip":null)") << "Order.tip";
        QTest::newRow("isPaid a text") << orderWith(R"("isPaid":true)", R"("isPaid":"true")") << "Order.isPaid";
        QTest::newRow("invoiceNumber a number") << orderWith(R"("invoiceNumber":"17")", R"("invoiceNumber":17)")
                                                << "Order.invoiceNumber";
        // The way the number is written counts: 2.0 is refused although its value is whole,
        // because a quantity must be a JSON integer.
        QTest::newRow("line quantity real") << orderWith(R"("quantity":2)", R"("quantity":2.0)") << "OrderItem.quantity";
        QTest::newRow("line without total") << orderWith(R"("total":10,)", "") << "OrderItem.total";
        // Keys are read in the order of the record: the first broken one is reported.
        QTest::newRow("first broken key wins") << orderWith(R"("id":"/order/1")", R"("id":1)").replace(R"("tip":0.5)", "\"tip\":\"x\"")
                                               << "Order.id";
    }
    void brokenOrdersFail()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failure);
        // Comparing the place of the failure, not just that there was one, catches a row that
        // fails for some other reason.
        QCOMPARE(failureOf<Order>(text), failure);
    }

    void fullInvoiceNumber_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("full");
        QTest::newRow("prefix") << "R" << "17" << "R17";
        // An empty prefix adds nothing, not even a separator. A dash appears in the next row
        // because it is part of the prefix itself.
        QTest::newRow("no prefix") << "" << "17" << "17";
        QTest::newRow("prefix with dash") << "2024-" << "0001" << "2024-0001";
    }
    void fullInvoiceNumber()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, number);
        QFETCH(QString, full);
        // The extra parentheses keep the comma inside the braces from splitting the macro
        // argument. The designated initialisers must follow the order in which the fields are
        // declared.
        QCOMPARE((Order{.invoiceNumber = number, .invoicePrefix = prefix}).fullInvoiceNumber(), full);
    }

    void createdAtDateFailsOnNonsense()
    {
        // The order keeps createdAt as text, so reading "gestern" succeeds and the error comes
        // when the date is asked for. A log entry differs: its timestamp is parsed during the read
        // and fails there.
        const Order order = read<Order>(orderWith(R"("createdAt":"2024-05-01T18:30:00.000Z")", R"("createdAt":"gestern")"));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, order.createdAtDate());
    }

    void orderLines()
    {
        // Leaves out tax, taxRate and notes, which are the optional keys of a line.
        const OrderItem bare = read<OrderItem>(R"({"productName":"Cola","quantity":1,"unitPrice":3,"total":3})");
        QCOMPARE(bare.tax, 0.0);
        QCOMPARE(bare.taxRate, 0.0);
        // The two defaulted rates are written out as 0.0, whereas absent notes give no key at all.
        // Amounts read as 3 come back as 3.0, and the quantity stays an integer.
        QCOMPARE(json::dump(bare.toJson()),
                 QByteArray(R"({"productName":"Cola","quantity":1,"unitPrice":3.0,"total":3.0,"tax":0.0,"taxRate":0.0})"));
        QVERIFY(test::roundTrips(bare));
        const OrderItem full = read<Order>(orderWith({}, {})).items[0];
        // Fixes the order of the keys as well as their names, with notes at the end when there are
        // any.
        QCOMPARE(keysOf(full.toJson()), QString("productName quantity unitPrice total tax taxRate notes").split(QLatin1Char(' ')));
        QVERIFY(test::roundTrips(full));
        // Optional means the key may be missing, not that its type is free: the text "20" is
        // refused.
        QCOMPARE(failureOf<OrderItem>(R"({"productName":"Cola","quantity":1,"unitPrice":3,"total":3,"taxRate":"20"})"),
                 QStringLiteral("OrderItem.taxRate"));
    }

    void isoTimestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");  // invalid: not a time stamp
        // The instant shared by the rows that name a zone. With the offset, 20:30 at +02:00 is
        // 18:30 in UTC.
        const QDateTime utc(QDate(2024, 5, 1), QTime(18, 30), Qt::UTC);
        QTest::newRow("utc with ms") << "2024-05-01T18:30:00.000Z" << utc;
        QTest::newRow("utc") << "2024-05-01T18:30:00Z" << utc;
        QTest::newRow("offset") << "2024-05-01T20:30:00+02:00" << utc;
        QTest::newRow("microseconds") << "2024-05-01T18:30:00.000000Z" << utc;
        QTest::newRow("blank separator") << "2024-05-01 18:30:00Z" << utc;
        // Without a zone the text means local time, so the expected value is built without Qt::UTC
        // and its instant depends on the machine's time zone.
        QTest::newRow("local") << "2024-05-01T18:30:00" << QDateTime(QDate(2024, 5, 1), QTime(18, 30));
        QTest::newRow("words") << "gestern" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("bad month") << "2024-13-01T18:30:00Z" << QDateTime();
    }
    void isoTimestamps()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = parseIsoDateTime(text);
        // An invalid QDateTime in the row stands for "no result". This check leaves the test on a
        // mismatch, so the values are compared only when both sides have one.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(*parsed, expected);
    }

    void readsABookingLogEntry()
    {
        const BonierEntry entry = read<BonierEntry>(entryWith({}, {}));
        // The enumerator is wrapped in BonierAction because QCOMPARE wants the same type on both
        // sides.
        QCOMPARE(entry.action, BonierAction(BonierAction::cartTransferred));
        QCOMPARE(entry.timestamp, QDateTime(QDate(2024, 5, 1), QTime(18, 30), Qt::UTC));
        QCOMPARE(entry.items[0].sides->at(0).id, QStringLiteral("s1"));
        QCOMPARE(entry.items[0].price, 4.5);
        QCOMPARE(entry.metadata->toSeatId, std::optional<QString>(QStringLiteral("/seat/t2")));
        // An entry without metadata and with an empty item list is complete. The metadata then
        // stays unset instead of becoming an object with empty fields.
        const BonierEntry bare = read<BonierEntry>(R"({"id":"e","cartId":"c","seatId":"s","timestamp":"2024-05-01T18:30:00Z",
            "staffId":"x","staffName":"y","action":"item-added","items":[]})");
        QVERIFY(!bare.metadata);
    }

    void actionsFromWireStrings_data()
    {
        QTest::addColumn<QString>("wire");
        // The column is an int, and Qt Test checks the type of each value against its column,
        // hence the casts in the rows.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("item-added") << "item-added" << int(BonierAction::itemAdded) << "BonierAction.itemAdded";
        QTest::newRow("item-removed") << "item-removed" << int(BonierAction::itemRemoved) << "BonierAction.itemRemoved";
        QTest::newRow("item-quantity-changed") << "item-quantity-changed" << int(BonierAction::itemQuantityChanged)
                                               << "BonierAction.itemQuantityChanged";
        QTest::newRow("item-sent-to-kitchen") << "item-sent-to-kitchen" << int(BonierAction::itemSentToKitchen)
                                              << "BonierAction.itemSentToKitchen";
        QTest::newRow("cart-created") << "cart-created" << int(BonierAction::cartCreated) << "BonierAction.cartCreated";
        QTest::newRow("cart-cleared") << "cart-cleared" << int(BonierAction::cartCleared) << "BonierAction.cartCleared";
        QTest::newRow("cart-transferred") << "cart-transferred" << int(BonierAction::cartTransferred)
                                          << "BonierAction.cartTransferred";
        QTest::newRow("cart-transferred-out") << "cart-transferred-out" << int(BonierAction::cartTransferredOut)
                                              << "BonierAction.cartTransferredOut";
        QTest::newRow("cart-transferred-in") << "cart-transferred-in" << int(BonierAction::cartTransferredIn)
                                             << "BonierAction.cartTransferredIn";
        QTest::newRow("cart-paid") << "cart-paid" << int(BonierAction::cartPaid) << "BonierAction.cartPaid";
    }
    void actionsFromWireStrings()
    {
        QFETCH(QString, wire);
        QFETCH(int, action);
        QFETCH(QString, text);
        const BonierAction a = BonierAction::fromString(wire);
        QCOMPARE(int(a), action);
        // The text form is the enumerator name behind "BonierAction.", not the wire string, so it
        // cannot be fed back to fromString.
        QCOMPARE(a.toString(), text);
    }

    // Wire strings are matched exactly: nothing is trimmed, folded to lower case or respelled, and
    // an empty action is no default.
    void unknownActionsFailTheRead_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::newRow("case") << "Cart-Paid";
        QTest::newRow("underscores") << "cart_paid";
        QTest::newRow("blank around") << " cart-paid";
        QTest::newRow("empty") << "";
    }
    void unknownActionsFailTheRead()
    {
        QFETCH(QString, wire);
        try {
            read<BonierEntry>(entryWith(R"("action":"cart-transferred")", "\"action\":\"" + wire.toUtf8() + "\""));
            // Reached only when the read accepted the string, which is the failure this test looks
            // for.
            QFAIL("read");
        } catch (const json::FormatError& e) {
            // The message quotes the refused string as it came, blanks included. For the empty row
            // it ends right after the colon and blank.
            QCOMPARE(e.message(), QStringLiteral("Unknown BonierAction: ") + wire);
        }
    }

    void brokenEntriesFail_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failure");
        QTest::newRow("side without name") << entryWith(R"("name":"Zitrone",)", "") << "BonierItemSide.name";
        QTest::newRow("side price a text") << entryWith(R"("price":0})", R"("price":"0"})") << "BonierItemSide.price";
        QTest::newRow("no staffId") << entryWith(R"("staffId":"/staff/anna",)", "") << "BonierEntry.staffId";
        // The pattern has no quotes, so the value stays a text and just its content becomes
        // unreadable. The next row includes the quotes and thereby turns the value into a number.
        QTest::newRow("bad timestamp") << entryWith("2024-05-01T18:30:00.000Z", "bald") << "BonierEntry.timestamp";
        QTest::newRow("timestamp a number") << entryWith(R"("2024-05-01T18:30:00.000Z")", "1714588200") << "BonierEntry.timestamp";
        // Renaming the key makes items missing while the list stays in place, so the JSON remains
        // well-formed.
        QTest::newRow("no items") << entryWith(R"("items":[)", R"("other":[)") << "BonierEntry.items";
        QTest::newRow("item quantity real") << entryWith(R"("quantity":2)", R"("quantity":2.5)") << "BonierEntryItem.quantity";
        // The former object moves to the key "m", which keeps the braces balanced. The entry still
        // reports metadata itself, not a key inside it.
        QTest::newRow("metadata a text") << entryWith(R"("metadata":{)", R"("metadata":"x","m":{)") << "BonierEntry.metadata";
        QTest::newRow("previousQuantity real") << entryWith(R"("previousQuantity":1)", R"("previousQuantity":1.5)")
                                               << "BonierMetadata.previousQuantity";
        QTest::newRow("printedToBar a text") << entryWith(R"("printedToBar":false)", R"("printedToBar":"nein")")
                                             << "BonierMetadata.printedToBar";
    }
    void brokenEntriesFail()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failure);
        QCOMPARE(failureOf<BonierEntry>(text), failure);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its moc file has to be included here, after the
// class.
VPOS_TEST_MAIN(OrderRecordsTest)
#include "test_order_records.moc"
