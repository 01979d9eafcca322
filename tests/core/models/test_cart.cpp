/*
 * Checks how carts and their lines are read from JSON, refused when malformed, written back and
 * copied. Text goes through read or failureOf into fromJson; the resulting records are compared
 * field by field, or go through toJson and dump and are compared as keys or exact text. Two
 * constants supply the shared input, a cart with the optional fields filled in and a line with
 * just the required ones, so a changed value there shows up in several tests. Slots with a
 * matching _data slot run once per row of it. The tests keep no state between them and can run in
 * any order.
 */
#include "core/models/cart.h"

#include "core/models/record_test_helpers.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using test::failureOf;
using test::keysOf;
using test::read;

namespace {

// The text differs from what is written back: status stands before items here, and unknownKey has
// to be ignored by the reader. The two lines are opposites, the first with its optional fields set
// and the second with none. The same holds for the two sides, where the second has neither group
// nor sub-options.
const QByteArray kFullCart = R"({
  "id": "/cart/1", "seatId": "/seat/t4", "createdAt": "2024-05-01T18:00:00.000Z",
  "updatedAt": "2024-05-01T18:05:00.000Z", "status": "checkout", "staffId": "/staff/anna",
  "branchId": "/branch/wien", "isAcceptedByKitchen": true, "acceptedByKitchenAt": "2024-05-01T18:06:00.000Z",
  "isCompletedByKitchen": false, "completedByKitchenAt": "2024-05-01T18:20:00.000Z", "unknownKey": {"x": [1]},
  "items": [
    {"productId": "/product/schnitzel", "productName": "Wiener Schnitzel", "quantity": 2, "price": 16.9,
     "tax": 10, "notes": "ohne Zitrone",
     "modifiers": [{"id": "m1", "name": "extra Sauce", "price": 1.5, "type": "addition"}],
     "sides": [{"id": "/side/pommes", "name": "Pommes", "price": 0, "groupId": "g1", "groupName": "Beilage",
                "subOptions": [{"id": "so1", "name": "Mayo", "price": 0.5}]},
               {"id": "/side/salat", "name": "Salat", "price": -1.25}],
     "orderedViaQR": true, "acceptedQuantity": 1, "printedQuantity": 2, "addedAt": "2024-05-01T18:01:00.000Z",
     "addedByStaffId": "/staff/anna", "isAutoAddedDeposit": false, "triggeredByProductId": "/product/x",
     "sourceWarehouseId": "/warehouse/7"},
    {"productId": "/product/bier", "productName": "Bier 0,5", "quantity": 1, "price": 5, "tax": 20}
  ]
})";

// Price and tax are given without a decimal point on purpose, so that reading them as reals and
// writing them as 3.0 and 20.0 can be seen.
const QByteArray kMinimalLine = R"({"productId":"p","productName":"Cola","quantity":3,"price":3,"tax":20})";

}  // namespace

class CartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheWholeCart()
    {
        const Cart cart = read<Cart>(kFullCart);
        QCOMPARE(cart.id, QStringLiteral("/cart/1"));
        QCOMPARE(cart.status, QStringLiteral("checkout"));
        // Comparing with a filled optional tells a flag that was read as false from one that was
        // never set.
        QCOMPARE(cart.isAcceptedByKitchen, std::optional<bool>(true));
        QCOMPARE(cart.isCompletedByKitchen, std::optional<bool>(false));
        // QCOMPARE leaves the test on a mismatch, so the indexing of items 0 and 1 below happens
        // only with two lines present.
        QCOMPARE(cart.items.size(), std::size_t(2));

        const CartItem& line = cart.items[0];
        QCOMPARE(line.productName, QStringLiteral("Wiener Schnitzel"));
        QCOMPARE(line.quantity, 2);
        QCOMPARE(line.tax, 10.0);
        QCOMPARE(line.modifiers->at(0).type, QStringLiteral("addition"));
        QCOMPARE(line.sides->size(), std::size_t(2));
        // The sub-option's 0.5 is read but, like the modifier's 1.5, does not enter the total
        // below: (16.9 - 1.25) x 2 = 31.30, where counting the sub-option would give 32.30.
        QCOMPARE(line.sides->at(0).subOptions->at(0).price, 0.5);
        // A key missing in the text leaves the optional unset; it does not become an empty string.
        QVERIFY(!line.sides->at(1).groupId);
        QCOMPARE(line.printedQuantity, std::optional<int>(2));
        QCOMPARE(line.sourceWarehouseId, std::optional<QString>(QStringLiteral("/warehouse/7")));
        // (16.90 + 0 - 1.25) x 2; the modifier does not count.
        QCOMPARE(line.total(), (16.9 - 1.25) * 2);

        const CartItem& plain = cart.items[1];
        QCOMPARE(plain.price, 5.0);
        // Missing lists stay unset too, and total() must cope with that: no sides add nothing, so
        // 5 x 1 = 5.0.
        QVERIFY(!plain.notes && !plain.modifiers && !plain.sides && !plain.printedQuantity && !plain.orderedViaQR);
        QCOMPARE(plain.total(), 5.0);
    }

    // An absent key and an explicit null must lead to the same default.
    void statusDefaultsToActive_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("absent") << QByteArray(R"({"id":"c","seatId":"s","items":[],"createdAt":"a","updatedAt":"b"})");
        QTest::newRow("null")
            << QByteArray(R"({"id":"c","seatId":"s","items":[],"createdAt":"a","updatedAt":"b","status":null})");
    }
    void statusDefaultsToActive()
    {
        QFETCH(QByteArray, text);
        const Cart cart = read<Cart>(text);
        QCOMPARE(cart.status, QStringLiteral("active"));
        // The default is written out as a real value, so the text gains a status key that the
        // input lacked or had as null.
        QCOMPARE(json::dump(cart.toJson()),
                 QByteArray(R"({"id":"c","seatId":"s","items":[],"createdAt":"a","updatedAt":"b","status":"active"})"));
    }

    void brokenCartsFailWithRecordAndKey_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failure");
        // Ends in a comma and has no items key, so what the two helpers append must start with a
        // key, and rows built with cart() have to bring their own items.
        const QByteArray head = R"({"id":"c","seatId":"s","createdAt":"a","updatedAt":"b",)";
        auto cart = [&](const char* rest) { return head + rest + "}"; };
        auto withLine = [&](const char* line) { return head + R"("items":[)" + line + "]}"; };
        // This row and the next spell out the whole object because head already contains both
        // timestamps.
        QTest::newRow("no createdAt") << QByteArray(R"({"id":"c","seatId":"s","items":[],"updatedAt":"b"})")
                                      << "Cart.createdAt";
        QTest::newRow("no updatedAt") << QByteArray(R"({"id":"c","seatId":"s","items":[],"createdAt":"a"})")
                                      << "Cart.updatedAt";
        QTest::newRow("no items") << cart(R"("status":"active")") << "Cart.items";
        QTest::newRow("items null") << cart(R"("items":null)") << "Cart.items";
        QTest::newRow("items an object") << cart(R"("items":{})") << "Cart.items";
        // An element that is no object has no record of its own to blame, so the failure names the
        // list's key in the record holding it. The null side further down works the same way and
        // gives CartItem.sides.
        QTest::newRow("item not an object") << cart(R"("items":["x"])") << "Cart.items";
        QTest::newRow("status a number") << cart(R"("items":[],"status":1)") << "Cart.status";
        QTest::newRow("kitchen flag a text") << cart(R"("items":[],"isAcceptedByKitchen":"true")")
                                             << "Cart.isAcceptedByKitchen";
        // Counters accept only integers as written: 2.0 is refused although its value is whole,
        // while amounts accept a plain 1.
        QTest::newRow("quantity 2.0") << withLine(R"({"productId":"p","productName":"n","quantity":2.0,"price":1,"tax":1})")
                                      << "CartItem.quantity";
        QTest::newRow("quantity a text") << withLine(R"({"productId":"p","productName":"n","quantity":"2","price":1,"tax":1})")
                                         << "CartItem.quantity";
        QTest::newRow("no tax") << withLine(R"({"productId":"p","productName":"n","quantity":2,"price":1})")
                                << "CartItem.tax";
        QTest::newRow("printedQuantity 1.5")
            << withLine(R"({"productId":"p","productName":"n","quantity":2,"price":1,"tax":1,"printedQuantity":1.5})")
            << "CartItem.printedQuantity";
        // Once an element is an object, its own record is named: CartItemSide here, and one level
        // deeper CartItemSideSubOption, not the Cart being read.
        QTest::newRow("side without price")
            << withLine(R"({"productId":"p","productName":"n","quantity":2,"price":1,"tax":1,"sides":[{"id":"s","name":"x"}]})")
            << "CartItemSide.price";
        QTest::newRow("side not an object")
            << withLine(R"({"productId":"p","productName":"n","quantity":2,"price":1,"tax":1,"sides":[null]})")
            << "CartItem.sides";
        QTest::newRow("sub-option price a text")
            << withLine(R"({"productId":"p","productName":"n","quantity":1,"price":1,"tax":1,
                           "sides":[{"id":"s","name":"x","price":1,"subOptions":[{"id":"o","name":"y","price":"1"}]}]})")
            << "CartItemSideSubOption.price";
        QTest::newRow("modifier without type")
            << withLine(R"({"productId":"p","productName":"n","quantity":1,"price":1,"tax":1,
                           "modifiers":[{"id":"m","name":"y","price":1}]})")
            << "CartItemModifier.type";
    }
    void brokenCartsFailWithRecordAndKey()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failure);
        // failureOf returns an empty string when the text reads, so a broken cart that is wrongly
        // accepted fails this comparison as well.
        QCOMPARE(failureOf<Cart>(text), failure);
    }

    // Quantities and amounts outside a sane range are a fault of the server:
    // they fail to read with a German problem, so no total, receipt, split or
    // QR announcement can overflow on them. The bounds themselves read.
    void absurdQuantitiesAndAmountsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("failure");   // empty: reads
        QTest::newRow("one unit") << QByteArray(R"("quantity":1,"price":1)") << "";
        // Each value sits exactly on its upper bound, which belongs to the range; 1000001 units
        // and a price of 10000000.01 in the rows below are just outside.
        QTest::newRow("a million units at ten million euro")
            << QByteArray(R"("quantity":1000000,"price":10000000,"printedQuantity":1000000)") << "";
        // Prices may be negative down to the same magnitude, whereas a quantity has to be at least
        // 1.
        QTest::newRow("a deposit paid out") << QByteArray(R"("quantity":2,"price":-10000000)") << "";
        QTest::newRow("no units") << QByteArray(R"("quantity":0,"price":1)") << "CartItem.quantity";
        QTest::newRow("negative units") << QByteArray(R"("quantity":-3,"price":1)") << "CartItem.quantity";
        QTest::newRow("a million and one") << QByteArray(R"("quantity":1000001,"price":1)") << "CartItem.quantity";
        QTest::newRow("largest int") << QByteArray(R"("quantity":2147483647,"price":1)") << "CartItem.quantity";
        QTest::newRow("price above ten million") << QByteArray(R"("quantity":1,"price":10000000.01)") << "CartItem.price";
        QTest::newRow("price far below") << QByteArray(R"("quantity":1,"price":-1e300)") << "CartItem.price";
        // The printed counter starts lower than the quantity: 0 is a valid value, as the record
        // built in code in roundTrips shows, and -1 is the first one refused.
        QTest::newRow("printed below 0") << QByteArray(R"("quantity":1,"price":1,"printedQuantity":-1)")
                                         << "CartItem.printedQuantity";
        QTest::newRow("accepted above a million") << QByteArray(R"("quantity":1,"price":1,"acceptedQuantity":1000001)")
                                                  << "CartItem.acceptedQuantity";
        QTest::newRow("side price absurd")
            << QByteArray(R"("quantity":1,"price":1,"sides":[{"id":"s","name":"x","price":9e15}])") << "CartItemSide.price";
    }
    void absurdQuantitiesAndAmountsAreRefused()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QString, failure);
        // A line is read directly without a cart around it; the row's fields complete the required
        // keys.
        const QByteArray line = R"({"productId":"p","productName":"n","tax":10,)" + fields + "}";
        QCOMPARE(failureOf<CartItem>(line), failure);
        // Rows that read are finished here, as there is no problem text to look at.
        if (failure.isEmpty())
            return;
        // Read a second time because failureOf hands back only record and key. That this read
        // throws is already established by the comparison above; the problem text then shows that
        // the range was the cause and not, say, a wrong type on the same key.
        try {
            CartItem::fromJson(json::parse(line));
        } catch (const json::FormatError& e) {
            QVERIFY2(e.problem().contains(QStringLiteral("außerhalb des erlaubten Bereichs")), qPrintable(e.problem()));
        }
    }

    void nestedFailureSaysWhere()
    {
        // The fault is in the second line, so the expected index is 1, counted from zero.
        const QByteArray text = R"({"id":"c","seatId":"s","createdAt":"a","updatedAt":"b","items":[
            {"productId":"p","productName":"n","quantity":1,"price":1,"tax":1},
            {"productId":"p","productName":"n","quantity":1,"price":1,"tax":1,"sides":[{"id":"s","name":"x","price":true}]}]})";
        try {
            read<Cart>(text);
            // Reached only if the broken text was accepted; it ends the test as failed.
            QFAIL("read");
        } catch (const json::FormatError& e) {
            // The path leads from the cart to the record at fault and stops there; the key within
            // that record appears separately in the message as the field.
            QCOMPARE(e.path(), QStringLiteral("items[1].sides[0]"));
            QCOMPARE(e.message(), QStringLiteral("Ungültiges Datenformat in CartItemSide, Feld \"price\" "
                                                 "(bei items[1].sides[0]): Zahl erwartet, Wahrheitswert erhalten"));
        }
    }

    void minimalLineWritesFiveKeys()
    {
        const CartItem line = read<CartItem>(kMinimalLine);
        QCOMPARE(line.price, 3.0);
        // Unset optionals are left out altogether rather than written as null. Quantity stays 3
        // while price and tax gain a decimal point.
        QCOMPARE(json::dump(line.toJson()),
                 QByteArray(R"({"productId":"p","productName":"Cola","quantity":3,"price":3.0,"tax":20.0})"));
    }

    void writersKeepTheOrderOfTheFields()
    {
        const Cart cart = read<Cart>(kFullCart);
        const json::Object o = cart.toJson();
        // The order comes from the writer and not from the input: items moves ahead of the
        // timestamps and status, and unknownKey is gone.
        QCOMPARE(keysOf(o), QString("id seatId items createdAt updatedAt status staffId branchId isAcceptedByKitchen "
                                    "acceptedByKitchenAt isCompletedByKitchen completedByKitchenAt")
                                .split(QLatin1Char(' ')));
        QCOMPARE(keysOf(o["items"][0]),
                 QString("productId productName quantity price tax notes modifiers sides orderedViaQR acceptedQuantity "
                         "printedQuantity addedAt addedByStaffId isAutoAddedDeposit triggeredByProductId sourceWarehouseId")
                     .split(QLatin1Char(' ')));
        QCOMPARE(keysOf(o["items"][0]["sides"][0]), QString("id name price groupId groupName subOptions").split(QLatin1Char(' ')));
        // The second side has no group and no sub-options, so those keys are missing, not null.
        QCOMPARE(keysOf(o["items"][0]["sides"][1]), QString("id name price").split(QLatin1Char(' ')));
        QCOMPARE(keysOf(o["items"][0]["modifiers"][0]), QString("id name price type").split(QLatin1Char(' ')));
        QCOMPARE(keysOf(o["items"][0]["sides"][0]["subOptions"][0]), QString("id name price").split(QLatin1Char(' ')));
        // Money stays a real on the wire, counters stay integers.
        QCOMPARE(json::dump(o["items"][1]),
                 QByteArray(R"({"productId":"/product/bier","productName":"Bier 0,5","quantity":1,"price":5.0,"tax":20.0})"));
    }

    // This slot hides the helper of the same name inside the class, which is why the calls below
    // need the test:: prefix.
    void roundTrips()
    {
        // The helper compares the record with its own written form, not with the original text, so
        // the dropped unknownKey does no harm here.
        QVERIFY(test::roundTrips(read<Cart>(kFullCart)));
        QVERIFY(test::roundTrips(read<Cart>(R"({"id":"c","seatId":"s","items":[],"createdAt":"a","updatedAt":"b"})")));
        QVERIFY(test::roundTrips(read<CartItem>(kMinimalLine)));
        // Empty lists stay empty lists (not unset).
        const CartItem empty = read<CartItem>(
            R"({"productId":"p","productName":"n","quantity":1,"price":1,"tax":1,"sides":[],"modifiers":[]})");
        // Checked separately because the round trip alone would also pass if reading turned both
        // empty lists into unset ones.
        QVERIFY(empty.sides && empty.sides->empty());
        QVERIFY(test::roundTrips(empty));
        // A record built in code (no JSON behind it) survives as well.
        const CartItem built{.productId = QStringLiteral("/product/ä"), .productName = QStringLiteral("Grüner Veltliner 1/8"),
                             .quantity = 4, .price = 12.0, .tax = 20,
                             .sides = std::vector<CartItemSide>{{.id = QStringLiteral("s"), .name = QStringLiteral("Soda"), .price = 0.1}},
                             .printedQuantity = 0};
        // Covers values that are easily lost: a printedQuantity of 0 that is set and must not be
        // taken for unset, 0.1, which has no exact binary form, and non-ASCII letters.
        QVERIFY(test::roundTrips(built));
    }

    void copyWithReplacesOnlyWhatIsGiven()
    {
        const CartItem line = read<CartItem>(kMinimalLine);
        // The arguments are positional, quantity first and printedQuantity second; nullopt means
        // keep the present value. Here quantity stays 3 and the counter goes from unset to 3.
        const CartItem printed = line.copyWith(std::nullopt, 3);
        QCOMPARE(printed.printedQuantity, std::optional<int>(3));
        QCOMPARE(printed.quantity, 3);
        QVERIFY(line.copyWith() == line);
        const CartItem more = printed.copyWith(5);
        QCOMPARE(more.quantity, 5);
        QCOMPARE(more.printedQuantity, std::optional<int>(3));  // kept, cannot be cleared
        // Takes a copy of the line, since the cart it comes from is a temporary that is gone after
        // this statement.
        const CartItem full = read<Cart>(kFullCart).items[0];
        const CartItem fullCopy = full.copyWith(7);
        // Fields that copyWith is not given here must be carried over, the nested lists included.
        QCOMPARE(fullCopy.sides, full.sides);
        QCOMPARE(fullCopy.modifiers, full.modifiers);
        QCOMPARE(fullCopy.addedAt, full.addedAt);
        QCOMPARE(fullCopy.quantity, 7);
    }
};

// The Q_OBJECT class is defined in this source file, so its generated meta-object code has to be
// included after the definition; Qt Test finds the slots through it.
VPOS_TEST_MAIN(CartTest)
#include "test_cart.moc"
