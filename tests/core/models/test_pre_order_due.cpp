// The due list of pre-orders as the back end answers it: defaults, forgiving
// lists, strict types, and a malformed pre-order that is left out while the
// others of the answer are read.
#include "core/models/pre_order_due.h"

#include "record_test_helpers.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// Makes an absent value visible. A value that is present but empty gives an empty string, so the
// two can be told apart in the expected text.
QString orDash(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("-");
}

// Ten significant digits hide the rounding noise of a double, and the 'g' format drops trailing
// zeros: 4.7 gives "4.7" and 10.0 gives "10".
QString number(double value)
{
    return QString::number(value, 'g', 10);
}

// One line per answer: "off", "branch:<name>|<city line>", each pre-order as
// "<id>{<scheduled>,<seat>,<customer>,<booking>,<notes>}" followed by its
// slots ":<slot>[<item> <item>]", an item as
// "<productId>/<name>/<quantity>x<price>@<tax>", "!<notes>", "+<side>=<price>",
// and "skip:<id>" per pre-order left out.
QString describe(const DueResponse& due)
{
    // Collects the parts in a fixed order and joins them with blanks at the end, so an answer with
    // nothing to show gives an empty string.
    QStringList parts;
    if (due.disabled)
        parts << QStringLiteral("off");
    if (due.branch)
        parts << QStringLiteral("branch:") + due.branch->name + QLatin1Char('|') + due.branch->cityLine();
    for (const DuePreOrder& p : due.items) {
        // The five optional fields keep their places even when unset, so a bare pre-order reads
        // "{-,-,-,-,-}" and a value in the wrong field shows up.
        QString text = p.id + QLatin1Char('{') +
                       QStringList{orDash(p.scheduledFor), orDash(p.seatId), orDash(p.customerId), orDash(p.externalId),
                                   orDash(p.notes)}
                           .join(QLatin1Char(',')) +
                       QLatin1Char('}');
        // Slots and items are written in the order they were read, so the expected text also
        // checks that order.
        for (const DueSlot& slot : p.slots) {
            QStringList items;
            for (const DueItem& item : slot.items) {
                QString line = item.productId + QLatin1Char('/') + item.productName + QLatin1Char('/') +
                               QString::number(item.quantity) + QLatin1Char('x') + number(item.price) + QLatin1Char('@') +
                               number(item.tax);
                // Notes and sides add nothing when there are none, which is why a plain item ends
                // after its tax.
                if (item.notes)
                    line += QLatin1Char('!') + *item.notes;
                for (const DueItemSide& side : item.sides)
                    line += QLatin1Char('+') + side.id + QLatin1Char(':') + side.name + QLatin1Char('=') + number(side.price);
                items << line;
            }
            text += QLatin1Char(':') + preOrderPrintSlotText(slot.slot) + QLatin1Char('[') + items.join(QLatin1Char(' ')) +
                    QLatin1Char(']');
        }
        parts << text;
    }
    // Left-out pre-orders follow all the others, wherever they stood in the answer. Just the id is
    // written; the reason has a test of its own further down.
    for (const SkippedPreOrder& skipped : due.skipped)
        parts << QStringLiteral("skip:") + skipped.id;
    return parts.join(QLatin1Char(' '));
}

}  // namespace

class PreOrderDueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheAnswer_data()
    {
        // The rows wrap their JSON in QByteArray because Qt Test stores a bare literal as a
        // QString, which would not match this column.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty object") << QByteArray(R"({})") << "";
        QTest::newRow("nulls take the defaults")
            << QByteArray(R"({"items": null, "disabled": null, "branch": null, "branchId": null, "leadMinutes": null})") << "";
        // Shows the defaults together: without a slot key it is the kitchen, and "p//1x0@10" is
        // product p with an empty name, quantity 1, price 0 and tax 10.
        QTest::newRow("defaults of an item")
            << QByteArray(R"({"items": [{"preOrder": {"id": "/pre-order/1"}, "slots": [{"items": [{"productId": "p"}]}]}]})")
            << "/pre-order/1{-,-,-,-,-}:kitchen[p//1x0@10]";
        // The extra "status" key does no harm to the read. Here the slot is the bar and the tax
        // 20, so neither value can come from a default.
        QTest::newRow("every field")
            << QByteArray(R"({"branchId": "/branch/wien", "leadMinutes": 30, "disabled": false,
                  "items": [{"preOrder": {"id": "/pre-order/7", "scheduledFor": "2026-03-14T18:30:00Z", "seatId": "/seat/t4",
                                          "customerId": "/customer/1", "externalId": "B-17", "notes": "Kerze", "status": "x"},
                             "slots": [{"slot": "bar", "printerId": "/printer/schank",
                                        "items": [{"productId": "/product/radler", "productName": "Radler", "quantity": 2,
                                                   "price": 4.7, "tax": 20, "notes": "kalt",
                                                   "sides": [{"id": "/side/z", "name": "Zitrone", "price": 0.3}]}]}]}]})")
            << "/pre-order/7{2026-03-14T18:30:00Z,/seat/t4,/customer/1,B-17,Kerze}"
               ":bar[/product/radler/Radler/2x4.7@20!kalt+/side/z:Zitrone=0.3]";
        // The fraction is dropped, not rounded: 2.9 gives 2 and -1.5 gives -1. A negative quantity
        // is kept, 3e0 counts as 3, and null takes the default of 1.
        QTest::newRow("quantities are cut toward zero")
            << QByteArray(R"({"items": [{"preOrder": {"id": "q"}, "slots": [{"items": [
                  {"productId": "a", "quantity": 2.9}, {"productId": "b", "quantity": -1.5}, {"productId": "c", "quantity": 3e0},
                  {"productId": "d", "quantity": null}]}]}]})")
            << "q{-,-,-,-,-}:kitchen[a//2x0@10 b//-1x0@10 c//3x0@10 d//1x0@10]";
        // Seven slots go in and seven come out: the first is the bar, the other six fall back to
        // the kitchen. Even the number 7 is no type error for this key, unlike a wrong type in
        // printerId.
        QTest::newRow("only the exact text bar is the bar")
            << QByteArray(R"({"items": [{"preOrder": {"id": "s"}, "slots": [{"slot": "bar"}, {"slot": "BAR"}, {"slot": "drinks"},
                  {"slot": null}, {}, {"slot": 7}, {"slot": "kitchen"}]}]})")
            << "s{-,-,-,-,-}:bar[]:kitchen[]:kitchen[]:kitchen[]:kitchen[]:kitchen[]:kitchen[]";
        // Holds for each level of lists: pre-orders, slots, items and sides. The side that is left
        // has a name only, so its id is empty and its price 0, written "+:Senf=0".
        QTest::newRow("entries that are not objects are passed over")
            << QByteArray(R"({"items": [5, "x", null, {"preOrder": {"id": "n"}, "slots": [null, "bar", [],
                  {"items": [1, {"productId": "p", "sides": [true, {"name": "Senf"}]}]}]}]})")
            << "n{-,-,-,-,-}:kitchen[p//1x0@10+:Senf=0]";
        // A missing preOrder and a null one are treated alike. The entry is kept, and the second
        // shows no slot because it has none.
        QTest::newRow("an entry without preOrder has an empty id")
            << QByteArray(R"({"items": [{"slots": [{"items": [{"productId": "p"}]}]}, {"preOrder": null}]})")
            << "{-,-,-,-,-}:kitchen[p//1x0@10] {-,-,-,-,-}";
        // The productId is the one key an item cannot do without. The second pre-order fails as a
        // whole, while the first and third are read as usual.
        QTest::newRow("a bad item leaves out its pre-order only")
            << QByteArray(R"({"items": [{"preOrder": {"id": "/pre-order/1"}, "slots": [{"items": [{"productId": "a"}]}]},
                  {"preOrder": {"id": "/pre-order/2"}, "slots": [{"items": [{"productName": "ohne Produkt"}]}]},
                  {"preOrder": {"id": "/pre-order/3"}, "slots": [{"items": [{"productId": "c"}]}]}]})")
            << "/pre-order/1{-,-,-,-,-}:kitchen[a//1x0@10] /pre-order/3{-,-,-,-,-}:kitchen[c//1x0@10] skip:/pre-order/2";
        // From t to x the cause is, in turn, notes as a number, slots as an object, printerId as a
        // number, quantity as a text, and a quantity of 1e12, too large for a 32-bit integer. A
        // preOrder that is a text has no id to report, hence the bare "skip:" at the end; z needs
        // no slots to be valid.
        QTest::newRow("wrong types inside one pre-order leave it out")
            << QByteArray(R"({"items": [{"preOrder": {"id": "t", "notes": 5}},
                  {"preOrder": {"id": "u"}, "slots": {"items": []}},
                  {"preOrder": {"id": "v"}, "slots": [{"printerId": 3}]},
                  {"preOrder": {"id": "w"}, "slots": [{"items": [{"productId": "p", "quantity": "2"}]}]},
                  {"preOrder": {"id": "x"}, "slots": [{"items": [{"productId": "p", "quantity": 1e12}]}]},
                  {"preOrder": "y"},
                  {"preOrder": {"id": "z"}}]})")
            << "z{-,-,-,-,-} skip:t skip:u skip:v skip:w skip:x skip:";
        QTest::newRow("disabled") << QByteArray(R"({"disabled": true, "items": []})") << "off";
        // Zip and city are trimmed before they are joined, so " 1070 " and "Wien " give "1070
        // Wien". The null mail and the number in uid do not stop the read.
        QTest::newRow("branch with its city line")
            << QByteArray(R"({"branch": {"id": "/branch/wien", "name": "Goldener Hirsch", "zip": " 1070 ", "city": "Wien ",
                  "country": "AT", "mail": null, "uid": 5}})")
            << "branch:Goldener Hirsch|1070 Wien";
        // A city of blanks counts as empty, and no separating blank is left behind the zip.
        QTest::newRow("branch with a zip only") << QByteArray(R"({"branch": {"zip": "1070", "city": "  "}})") << "branch:|1070";
        QTest::newRow("branch with a city only") << QByteArray(R"({"branch": {"city": "Graz"}})") << "branch:|Graz";
        // A branch of the wrong type counts as absent, whereas a wrong type inside a branch object
        // refuses the whole answer, as the rows of the next test show.
        QTest::newRow("a branch that is no object gives none") << QByteArray(R"({"branch": "wien"})") << "";
    }
    void readsTheAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        QCOMPARE(describe(read<DueResponse>(answer)), expected);
    }

    // The answer as a whole is not what the till can trust: nothing of it is used.
    void refusesAMalformedAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure");
        // The failure names no key after the dot because the answer itself has the wrong type.
        QTest::newRow("a list") << QByteArray(R"([])") << "DueResponse.";
        QTest::newRow("a text") << QByteArray(R"("due")") << "DueResponse.";
        QTest::newRow("disabled as text") << QByteArray(R"({"disabled": "true"})") << "DueResponse.disabled";
        QTest::newRow("leadMinutes as text") << QByteArray(R"({"leadMinutes": "30"})") << "DueResponse.leadMinutes";
        QTest::newRow("branchId as number") << QByteArray(R"({"branchId": 42})") << "DueResponse.branchId";
        // A wrong type for the outer list refuses everything. An object in place of a pre-order's
        // slots costs that pre-order alone, because the failure is caught per entry.
        QTest::newRow("items as object") << QByteArray(R"({"items": {}})") << "DueResponse.items";
        // Failures in the branch are not caught on the way up, so they end the read under the name
        // of the inner type.
        QTest::newRow("branch name as number") << QByteArray(R"({"branch": {"name": 1}})") << "DueBranch.name";
        QTest::newRow("branch country as number") << QByteArray(R"({"branch": {"country": 43}})") << "DueBranch.country";
    }
    void refusesAMalformedAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        QCOMPARE(failureOf<DueResponse>(answer), failure);
    }

    // A left-out pre-order is named with the failure that left it out.
    void namesTheLeftOutPreOrder()
    {
        const DueResponse due = read<DueResponse>(
            R"({"items": [{"preOrder": {"id": "/pre-order/2"}, "slots": [{"items": [{"productId": 12}]}]}]})");
        // Leaves the test when the count is wrong, so the lines below do not index an empty list.
        QCOMPARE(due.skipped.size(), size_t(1));
        QCOMPARE(due.skipped[0].id, QStringLiteral("/pre-order/2"));
        // Checks for parts of the reason, the key and its place in the list, and leaves the rest
        // of the wording free. The reason is printed when a part is missing.
        QVERIFY2(due.skipped[0].reason.contains(QStringLiteral("productId")), qPrintable(due.skipped[0].reason));
        QVERIFY2(due.skipped[0].reason.contains(QStringLiteral("items[0]")), qPrintable(due.skipped[0].reason));
    }
};

// As Q_OBJECT is used in this .cpp file, the moc file is included after the class.
VPOS_TEST_MAIN(PreOrderDueTest)
#include "test_pre_order_due.moc"
