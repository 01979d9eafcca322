/*
 * Checks reading of the map answer, which joins a branch, its sections, seats, carts, staff and
 * floor plan lines, and the writing of several of these records. A large fixture is read as a
 * whole, and small texts then cover single records: defaults, required keys and the failure each
 * broken key gives. Other tests make sure that repeated reads do not affect each other and that a
 * failure deep inside a cart stops the whole map. The initials built from staff names are checked
 * on their own.
 */
#include "core/models/map_data.h"

#include "core/models/record_test_helpers.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using test::failureOf;
using test::keysOf;
using test::read;

namespace {

// Gives the ordered list of keys that keysOf results are compared with, so the words must stand in
// the order in which the record writes them.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

// Fixtures with "#" stay out of the test class: moc trips over it inside raw strings there.
const QByteArray kMap = R"({
  "branch": {"id": "/branch/wien", "name": "Wien Mitte", "address": "Landstraße 1", "zip": "1030", "city": "Wien",
             "isDefault": true, "isStorage": false, "isKioskMode": false, "logo": "ignored"},
  "sections": [{"id": "/section/garten", "name": "Garten", "shortcut": "G", "branch": "/branch/wien", "active": true,
                "roomGroup": "rg1", "roomGroupName": "Erdgeschoss", "color": "#00FF00"},
               {"id": "/section/pre-orders-bookings", "name": "Vorbestellungen"}],
  "seats": [{"id": "/seat/t1", "name": "T1", "active": true, "section": "/section/garten", "position": 1,
             "x": 10, "y": 20.5, "shape": "round", "size": "m", "width": 80, "height": 80, "rotation": 45},
            {"id": "/seat/special-bruch-wien", "name": "Bruch", "section": "/section/special-bookings",
             "specialOrderId": "so1", "specialOrderType": "bruch", "specialOrderTypeLabel": "Bruch",
             "specialOrderStaffName": "Anna", "specialOrderTotalFormatted": "€ 3,00", "specialOrderCreatedAt": "x",
             "specialOrderItemCount": 2, "specialOrderTotal": 3, "specialOrderItems": [null, {"a": 1}], "isReadOnly": true}],
  "carts": [{"id": "/cart/1", "seatId": "/seat/t1", "items": [{"productId": "p", "productName": "Bier", "quantity": 2,
             "price": 4.5, "tax": 20}], "createdAt": "a", "updatedAt": "b"}],
  "staff": [{"id": "/staff/anna", "firstName": "Anna", "lastName": "Berger"}],
  "floorPlanLines": [{"id": "l1", "roomGroup": "rg1", "startX": 0, "startY": 0, "endX": 100.5, "endY": 0,
                      "color": "#333333", "thickness": 2, "label": "Bar"}]
})";

// "active" is false, the opposite of the default, so a round trip that lost this key would be
// noticed.
const QByteArray kFullSection = R"({"id":"/section/garten","name":"Garten","shortcut":"G","branch":"/branch/wien",
  "active":false,"roomGroup":"rg1","roomGroupName":"Erdgeschoss","color":"#00FF00"})";

// The coordinates mix whole, fractional and negative numbers, which must all come back unchanged
// from a round trip.
const QByteArray kFullLine = R"({"id":"l1","roomGroup":"rg1","startX":0,"startY":1.5,"endX":100,"endY":-3,
  "color":"#333333","thickness":2,"label":"Bar"})";

}  // namespace

// The slots keep nothing in the class. Where a test needs altered input it changes its own copy of
// kMap.
class MapDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheWholeMap()
    {
        const MapData map = read<MapData>(kMap);
        QCOMPARE(map.branch.name, QStringLiteral("Wien Mitte"));
        QCOMPARE(map.branch.address, QStringLiteral("Landstraße 1"));
        QVERIFY(map.branch.isDefault);
        QCOMPARE(map.sections.size(), std::size_t(2));
        QCOMPARE(map.sections[0].roomGroupName, std::optional<QString>(QStringLiteral("Erdgeschoss")));
        // The second section of the fixture gives just an id and a name, so its branch is empty
        // and it counts as active.
        QCOMPARE(map.sections[1].branch, QString());
        QVERIFY(map.sections[1].active);
        QCOMPARE(map.seats.size(), std::size_t(2));
        // The fixture writes x as 10 without a fraction, which a double field accepts.
        QCOMPARE(map.seats[0].x, std::optional<double>(10.0));
        QCOMPARE(map.seats[0].rotation, std::optional<double>(45.0));
        QCOMPARE(map.seats[0].position, std::optional<int>(1));
        QCOMPARE(map.carts.size(), std::size_t(1));
        // Two at 4.5 each make 9.0; the line has no sides that could add to it.
        QCOMPARE(map.carts[0].items[0].total(), 9.0);
        QCOMPARE(map.staff[0].initials(), QStringLiteral("AB"));
        QCOMPARE(map.floorPlanLines[0].endX, 100.5);
        QCOMPARE(map.floorPlanLines[0].thickness, std::optional<double>(2.0));
    }

    // The map is read again every few seconds, with texts shared within one
    // answer: every read of the same answer gives the same records, whatever
    // was read in between, and a cart line with unicode, nulls and missing
    // keys reads as written.
    void readingAgainGivesTheSameRecords()
    {
        // Kept through the whole test as the reference for the later reads.
        const MapData first = read<MapData>(kMap);
        QByteArray other = kMap;
        // "Bieb" and "/seat/t2" have the length of the texts they replace and differ just in the
        // last character, so sharing that compared less than the full text would be caught. The
        // branch name changes its length as well.
        other.replace("Wien Mitte", "Graz").replace("Bier", "Bieb").replace("/seat/t1", "/seat/t2");
        // Reads the two answers in turn, so each read follows one with different texts at the same
        // places.
        for (int round = 0; round < 3; ++round) {
            const MapData between = read<MapData>(other);
            QCOMPARE(between.branch.name, QStringLiteral("Graz"));
            QCOMPARE(between.carts[0].items[0].productName, QStringLiteral("Bieb"));
            QVERIFY(read<MapData>(kMap) == first);
        }
        // The first map must still hold its own texts after the other reads, so no later read may
        // write into buffers it uses.
        QCOMPARE(first.seats[0].id, QStringLiteral("/seat/t1"));
        QCOMPARE(first.carts[0].seatId, QStringLiteral("/seat/t1"));

        // The two lines give their keys in different orders. The two sides differ in the text
        // only, one with a null "groupName" and one without the key, and must read as equal.
        const Cart cart = read<Cart>(R"({"id":"/cart/9","seatId":"/seat/ü","createdAt":"a","updatedAt":"a","status":null,
            "items":[{"productId":"/product/käse","productName":"Käsespätzle 🧀","quantity":1,"price":9.5,"tax":10,
                      "notes":null,"sides":[{"id":"/side/1","name":"Röstzwiebeln","price":0.5,"groupName":null},
                                            {"id":"/side/1","name":"Röstzwiebeln","price":0.5}],
                      "addedByStaffId":"/staff/ö","printedQuantity":0},
                     {"productName":"Käsespätzle 🧀","productId":"/product/käse","tax":10,"price":9.5,"quantity":2}]})");
        const CartItemSide side{.id = QStringLiteral("/side/1"), .name = QStringLiteral("Röstzwiebeln"), .price = 0.5};
        // Fields not named here stay at their defaults. That includes the notes, which are null in
        // the text, so null must read as unset.
        const CartItem line{.productId = QStringLiteral("/product/käse"), .productName = QStringLiteral("Käsespätzle 🧀"),
                            .quantity = 1, .price = 9.5, .tax = 10, .sides = std::vector<CartItemSide>{side, side},
                            .printedQuantity = 0, .addedByStaffId = QStringLiteral("/staff/ö")};
        // The second line names no sides, so the comparison expects an unset list there and not an
        // empty one.
        const Cart expected{.id = QStringLiteral("/cart/9"), .seatId = QStringLiteral("/seat/ü"),
                            .items = {line, CartItem{.productId = line.productId, .productName = line.productName,
                                                                .quantity = 2, .price = 9.5, .tax = 10}}, .createdAt = QStringLiteral("a"), .updatedAt = QStringLiteral("a")};
        QCOMPARE(cart.items[1].sides, std::optional<std::vector<CartItemSide>>());
        QVERIFY(cart == expected);
    }

    // "staff" and "floorPlanLines" may be missing or null and then read as empty. The branch and
    // the lists of sections, seats and carts are given in each answer that reads well, and leaving
    // out "carts" or "branch" fails.
    void optionalAndRequiredLists()
    {
        const MapData bare = read<MapData>(R"({"branch":{"id":"b","name":"n"},"sections":[],"seats":[],"carts":[]})");
        QVERIFY(bare.staff.empty());
        QVERIFY(bare.floorPlanLines.empty());
        const MapData nulls = read<MapData>(
            R"({"branch":{"id":"b","name":"n"},"sections":[],"seats":[],"carts":[],"staff":null,"floorPlanLines":null})");
        QVERIFY(nulls.staff.empty());
        QCOMPARE(failureOf<MapData>(R"({"branch":{"id":"b","name":"n"},"sections":[],"seats":[]})"),
                 QStringLiteral("MapData.carts"));
        QCOMPARE(failureOf<MapData>(R"({"sections":[],"seats":[],"carts":[]})"), QStringLiteral("MapData.branch"));
        // A branch of the wrong type is reported by the map. A branch object without its name is
        // reported by Branch itself, as the next check shows.
        QCOMPARE(failureOf<MapData>(R"({"branch":[],"sections":[],"seats":[],"carts":[]})"), QStringLiteral("MapData.branch"));
        QCOMPARE(failureOf<MapData>(R"({"branch":{"id":"b"},"sections":[],"seats":[],"carts":[]})"),
                 QStringLiteral("Branch.name"));
        QCOMPARE(failureOf<MapData>(R"({"branch":{"id":"b","name":"n"},"sections":[],"seats":[],"carts":[],"staff":[{}]})"),
                 QStringLiteral("Staff.id"));
    }

    // One bad cart line is not skipped; it stops the whole map. The exception is caught here
    // directly, because the path to the broken record is checked too.
    void oneBrokenCartFailsTheMap()
    {
        QByteArray text = kMap;
        // 2.0 is a whole number in value, but an integer field does not accept it with a fraction
        // part.
        text.replace(R"("quantity": 2,)", R"("quantity": 2.0,)");
        try {
            read<MapData>(text);
            // Reached when no exception was thrown, which would mean the broken line had been
            // accepted.
            QFAIL("read");
        } catch (const json::FormatError& e) {
            QCOMPARE(e.record(), QStringLiteral("CartItem"));
            QCOMPARE(e.key(), QStringLiteral("quantity"));
            // The path leads to the broken record and gives its position in each list; the key
            // inside that record is reported separately.
            QCOMPARE(e.path(), QStringLiteral("carts[0].items[0]"));
        }
    }

    // Sections and seats can be read from an empty object, unlike staff, which need an id. Both
    // default to active. When written, the plain fields appear even if empty, while unset optional
    // keys are left out.
    void emptySectionsAndSeatsTakeDefaults()
    {
        const Section section = read<Section>("{}");
        QCOMPARE(section.id, QString());
        QCOMPARE(section.name, QString());
        QCOMPARE(section.branch, QString());
        QVERIFY(section.active);
        QCOMPARE(json::dump(section.toJson()), QByteArray(R"({"id":"","name":"","shortcut":"","branch":"","active":true})"));
        const Seat seat = read<Seat>("{}");
        QCOMPARE(seat.section, QString());
        QVERIFY(seat.active);
        QCOMPARE(json::dump(seat.toJson()), QByteArray(R"({"id":"","name":"","active":true,"section":""})"));
    }

    // Rows break one key of a seat each. The special-order keys are checked although their values
    // are not kept, so a wrong type there fails the seat as well.
    void brokenSeatsFail_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failure");
        QTest::newRow("special total a text") << QByteArray(R"({"id":"s","specialOrderTotal":"3,00"})")
                                              << "Seat.specialOrderTotal";
        QTest::newRow("special count real") << QByteArray(R"({"id":"s","specialOrderItemCount":2.0})")
                                            << "Seat.specialOrderItemCount";
        // The entries of this list may be objects or null, as in the second seat of kMap, but not
        // numbers.
        QTest::newRow("special items a number") << QByteArray(R"({"id":"s","specialOrderItems":[1]})")
                                                << "Seat.specialOrderItems";
        QTest::newRow("special items an object") << QByteArray(R"({"id":"s","specialOrderItems":{}})")
                                                 << "Seat.specialOrderItems";
        QTest::newRow("read-only a text") << QByteArray(R"({"id":"s","isReadOnly":"ja"})") << "Seat.isReadOnly";
        QTest::newRow("special id a number") << QByteArray(R"({"id":"s","specialOrderId":5})") << "Seat.specialOrderId";
        // The null in front is allowed; the number behind it causes the failure.
        QTest::newRow("pre-order items hold a number") << QByteArray(R"({"id":"s","preOrderItems":[null,1]})")
                                                       << "Seat.preOrderItems";
        QTest::newRow("pre-order items a text") << QByteArray(R"({"id":"s","preOrderItems":"x"})") << "Seat.preOrderItems";
        QTest::newRow("x a text") << QByteArray(R"({"id":"s","x":"3"})") << "Seat.x";
        QTest::newRow("position real") << QByteArray(R"({"id":"s","position":1.5})") << "Seat.position";
        QTest::newRow("id a number") << QByteArray(R"({"id":7})") << "Seat.id";
        // The one row that must succeed: null counts as a missing key, and an empty string means
        // that nothing failed.
        QTest::newRow("active null is fine") << QByteArray(R"({"id":"s","active":null,"specialOrderItems":null})") << "";
    }
    void brokenSeatsFail()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failure);
        QCOMPARE(failureOf<Seat>(text), failure);
    }

    void preOrderSeats()
    {
        // A pre-order shown as a seat. The null "specialOrderTotal" must pass the type check and
        // leave no trace in the output.
        const Seat seat = read<Seat>(R"({"id":"/seat/pre-1","name":"Müller 18:30","section":"/section/pre-orders-bookings",
            "preOrderId":"po1","preOrderStatus":"confirmed","preOrderScheduledFor":"2024-05-01T18:30:00Z",
            "preOrderItemCount":3,"preOrderItems":[null,{"productName":"Schnitzel","quantity":2,"sides":[{"n":1}]}],
            "preOrderNotes":"Fensterplatz","preOrderCustomerId":"/customer/7","preOrderSeatId":"/seat/t1",
            "preOrderCreatedAt":"2024-04-30T10:00:00Z","specialOrderTotal":null})");
        // The null entry is dropped, so one of the two entries remains.
        QCOMPARE(seat.preOrderItems->size(), std::size_t(1));
        const json::Value& item = seat.preOrderItems->at(0);
        QCOMPARE(item["productName"].toString(), QStringLiteral("Schnitzel"));
        QCOMPARE(item["quantity"].toInt(), 2);
        // The count is taken from its own key. It stays 3 although the list holds a single item.
        QCOMPARE(seat.preOrderItemCount, std::optional<int>(3));

        const json::Object o = seat.toJson();
        QCOMPARE(keysOf(o), words("id name active section preOrderId preOrderStatus preOrderScheduledFor preOrderItemCount "
                                  "preOrderItems preOrderNotes preOrderCustomerId preOrderSeatId preOrderCreatedAt"));
        // Items are kept as raw JSON, so nested content such as the sides is written back as it
        // came.
        QCOMPARE(json::dump(o["preOrderItems"]), QByteArray(R"([{"productName":"Schnitzel","quantity":2,"sides":[{"n":1}]}])"));
        // Works because the null entry was already dropped on reading; the written list and the
        // one read back both have one item.
        QVERIFY(test::roundTrips(seat));
    }

    void writersAndRoundTrips()
    {
        const MapData map = read<MapData>(kMap);
        // The fixture also gives the branch a "logo", which is read over and not written.
        QCOMPARE(keysOf(map.branch.toJson()), words("id name address zip city isDefault isStorage isKioskMode"));
        QVERIFY(test::roundTrips(map.branch));
        const Branch bare = read<Branch>(R"({"id":"b","name":"n"})");
        // A branch writes its empty texts and false flags instead of leaving them out.
        QCOMPARE(json::dump(bare.toJson()), QByteArray(R"({"id":"b","name":"n","address":"","zip":"","city":"",)"
                                                       R"("isDefault":false,"isStorage":false,"isKioskMode":false})"));
        QVERIFY(test::roundTrips(bare));

        const Section section = read<Section>(kFullSection);
        QCOMPARE(keysOf(section.toJson()), words("id name shortcut branch active roomGroup roomGroupName color"));
        QVERIFY(test::roundTrips(section));

        const Seat seat = map.seats[0];
        QCOMPARE(keysOf(seat.toJson()), words("id name active section position x y shape size width height rotation"));
        // The coordinate was read from 10 and is written as a double, with its fraction.
        QCOMPARE(seat.toJson()["x"].dump(), std::string("10.0"));
        QVERIFY(test::roundTrips(seat));
        // The special-order keys are checked, never kept or written.
        QCOMPARE(keysOf(map.seats[1].toJson()), words("id name active section"));

        const FloorPlanLine line = read<FloorPlanLine>(kFullLine);
        QCOMPARE(keysOf(line.toJson()), words("id roomGroup startX startY endX endY color thickness label"));
        QVERIFY(test::roundTrips(line));
        // The colour, thickness and label are optional and left out when unset. The ids and the
        // four coordinates are written.
        QCOMPARE(keysOf(read<FloorPlanLine>(R"({"id":"l","roomGroup":"r","startX":0,"startY":0,"endX":1,"endY":1})").toJson()),
                 words("id roomGroup startX startY endX endY"));
        QCOMPARE(failureOf<FloorPlanLine>(R"({"id":"l","roomGroup":"r","startX":0,"startY":0,"endX":1})"),
                 QStringLiteral("FloorPlanLine.endY"));
        QCOMPARE(failureOf<FloorPlanLine>(R"({"id":"l","roomGroup":"r","startX":0,"startY":0,"endX":1,"endY":1,"thickness":"2"})"),
                 QStringLiteral("FloorPlanLine.thickness"));
    }

    // Takes the first character of each name in upper case, after skipping blanks. A name that is
    // empty or blank adds nothing, and if both are, the result is "?".
    void staffInitials_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("initials");
        QTest::newRow("both") << "anna" << "berger" << "AB";
        QTest::newRow("blank first name") << "   " << "berger" << "B";
        QTest::newRow("no last name") << "Anna" << "" << "A";
        QTest::newRow("both empty") << "" << "" << "?";
        QTest::newRow("both blank") << " " << "\t" << "?";
        // Blanks before a name are skipped, and upper case works beyond ASCII: "  zoe" and " ölz"
        // give "ZÖ".
        QTest::newRow("leading spaces") << "  zoe" << " ölz" << "ZÖ";
        // This emoji takes two QChars in a QString. Cutting after the first would leave half a
        // character, so the pair must be taken together.
        QTest::newRow("emoji kept whole") << QStringLiteral("😀x") << "b" << QStringLiteral("😀B");
    }
    void staffInitials()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, initials);
        // The extra parentheses are needed: without them the preprocessor would split the macro
        // arguments at the commas inside the braces.
        QCOMPARE((Staff{.id = QStringLiteral("s"), .firstName = first, .lastName = last}).initials(), initials);
    }

    // Names may be null or missing and read as empty, which gives "?" as initials. The id is
    // required, and a name of the wrong type still fails.
    void staffDefaults()
    {
        const Staff s = read<Staff>(R"({"id":"/staff/x","firstName":null})");
        QCOMPARE(s.firstName, QString());
        QCOMPARE(s.lastName, QString());
        QCOMPARE(s.initials(), QStringLiteral("?"));
        QCOMPARE(failureOf<Staff>(R"({"firstName":"a"})"), QStringLiteral("Staff.id"));
        QCOMPARE(failureOf<Staff>(R"({"id":"a","lastName":1})"), QStringLiteral("Staff.lastName"));
    }
};

VPOS_TEST_MAIN(MapDataTest)
#include "test_map_data.moc"
