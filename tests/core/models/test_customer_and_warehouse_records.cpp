/*
 * Checks reading of customers and of warehouse items and catalogues from JSON, and the two texts a
 * customer builds from its fields, the display name and the address. Records are made with read<T>
 * from short JSON texts. Broken input goes through failureOf, which gives the record and key at
 * fault. The customer tables pair a JSON text with one expected string, so a new case needs just
 * one more row.
 */
#include "core/models/customer.h"
#include "core/models/warehouse_lookup_item.h"

#include "record_test_helpers.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

// The slots share no members; each one builds its records from its own texts.
class CustomerAndWarehouseRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void customerReadsWithDefaults()
    {
        // An empty object is a valid customer. Missing texts such as the street become empty
        // strings, while the company name, email and title stay unset, and the type falls back to
        // "private".
        const Customer empty = read<Customer>("{}");
        QCOMPARE(empty.id, QString());
        QCOMPARE(empty.type, QStringLiteral("private"));
        QVERIFY(!empty.companyName && !empty.email && !empty.title);
        QCOMPARE(empty.street, QString());
        QCOMPARE(empty.city, QString());

        // Also holds keys that the record does not keep, such as "phone" and "notes", and a null
        // title. None of them may stop the read.
        const Customer full = read<Customer>(R"({"id": "/customer/7", "type": "business", "companyName": "Hofer KG",
            "title": null, "firstName": "Anna", "lastName": "Berg", "street": "Ring", "houseNumber": "3",
            "zip": "1010", "city": "Wien", "email": "office@hofer.at", "country": "AT", "phone": null,
            "taxId": "ATU1", "vatId": null, "notes": "Stammkunde", "createdAt": 17})");
        QCOMPARE(full.id, QStringLiteral("/customer/7"));
        QVERIFY(full.isBusiness());
        QCOMPARE(full.companyName, QStringLiteral("Hofer KG"));
        QCOMPARE(full.houseNumber, QStringLiteral("3"));
        QCOMPARE(full.email, QStringLiteral("office@hofer.at"));
    }

    // A value of the wrong type fails the read even for keys whose value is not kept, as the rows
    // for "phone" and "notes" show.
    void customerKeyOfWrongTypeFailsTheRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::newRow("id number") << QByteArray(R"({"id": 7})") << "Customer.id";
        QTest::newRow("street object") << QByteArray(R"({"street": {}})") << "Customer.street";
        QTest::newRow("email bool") << QByteArray(R"({"email": true})") << "Customer.email";
        QTest::newRow("unkept phone number") << QByteArray(R"({"phone": 43660})") << "Customer.phone";
        QTest::newRow("unkept notes list") << QByteArray(R"({"notes": []})") << "Customer.notes";
    }
    void customerKeyOfWrongTypeFailsTheRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QCOMPARE(failureOf<Customer>(json), failure);
    }

    // A business is shown by its company name, and other customers by title, first and last name
    // joined with single spaces.
    void displayName_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // The fallback "Firma" applies when the company name is missing. The next row shows that
        // an empty name is set, and so is returned as it is.
        QTest::newRow("business without company name") << QByteArray(R"({"type": "business", "firstName": "A"})") << "Firma";
        QTest::newRow("business with empty company name") << QByteArray(R"({"type": "business", "companyName": ""})") << "";
        QTest::newRow("business") << QByteArray(R"({"type": "business", "companyName": "Hofer KG"})") << "Hofer KG";
        QTest::newRow("last name only") << QByteArray(R"({"lastName": "Berg"})") << "Berg";
        QTest::newRow("title, first and last") << QByteArray(R"({"title": "Dr.", "firstName": "Anna", "lastName": "Berg"})")
                                               << "Dr. Anna Berg";
        // Empty parts add no space, so the result has none at its start or end.
        QTest::newRow("empty parts left out") << QByteArray(R"({"title": "", "firstName": "Anna", "lastName": ""})") << "Anna";
        QTest::newRow("nothing") << QByteArray("{}") << "";
        // Just "business" selects the company name; an unknown type such as "vip" is treated as a
        // person and its company name is ignored.
        QTest::newRow("other type is a person") << QByteArray(R"({"type": "vip", "companyName": "X", "lastName": "Berg"})")
                                                << "Berg";
    }
    void displayName()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(read<Customer>(json).displayName(), expected);
    }

    // Street and number form one part, zip and city the other, and a comma stands between them
    // when both exist. With one part missing there is no comma, as in "Ring" or "Wien".
    void fullAddress_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("street without number") << QByteArray(R"({"street": "Ring"})") << "Ring";
        QTest::newRow("city only") << QByteArray(R"({"city": "Wien"})") << "Wien";
        QTest::newRow("zip only") << QByteArray(R"({"zip": "1010"})") << "1010";
        QTest::newRow("everything") << QByteArray(R"({"street": "Ring", "houseNumber": "3", "zip": "1010", "city": "Wien"})")
                                    << "Ring 3, 1010 Wien";
        // A house number means nothing without its street, so "3" is left out and the city stands
        // alone.
        QTest::newRow("number without street is dropped") << QByteArray(R"({"houseNumber": "3", "city": "Wien"})") << "Wien";
        QTest::newRow("nothing") << QByteArray("{}") << "";
    }
    void fullAddress()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(read<Customer>(json).fullAddress(), expected);
    }

    void warehouseItemReadsRequiredAndDefaults()
    {
        // Gives four keys: the remaining fields must take defaults. The whole number 3 is accepted
        // for a price and read as 3.0.
        const auto item = read<WarehouseLookupItem>(R"({"id": "w1", "name": "Cola 0,5", "sellPrice": 3, "sellTax": 20})");
        QCOMPARE(item.sellPrice, 3.0);
        QCOMPARE(item.stock, 0.0);
        QCOMPARE(item.unit, QString());
        QCOMPARE(item.posCategory, QStringLiteral("/category/__shop__"));
        QVERIFY(!item.available);
        QVERIFY(!item.barcode);

        QCOMPARE(failureOf<WarehouseLookupItem>(R"({"id": "w1", "name": "x", "sellTax": 20})"),
                 QStringLiteral("WarehouseLookupItem.sellPrice"));
        QCOMPARE(failureOf<WarehouseLookupItem>(R"({"id": "w1", "name": "x", "sellPrice": "3", "sellTax": 20})"),
                 QStringLiteral("WarehouseLookupItem.sellPrice"));
        // An optional key may be missing, but if it is there its type is checked: "1" as a text is
        // no stock.
        QCOMPARE(failureOf<WarehouseLookupItem>(R"({"id": "w1", "name": "x", "sellPrice": 3, "sellTax": 20, "stock": "1"})"),
                 QStringLiteral("WarehouseLookupItem.stock"));
    }

    // List entries that are not objects are dropped silently, while an object that cannot be read
    // fails the whole catalogue.
    void warehouseCatalogSkipsNonObjectsButNotBrokenObjects()
    {
        // Of the four category entries "x" and 3 are dropped, which leaves c1 and c2. The null
        // among the items is dropped in the same way.
        const auto catalog = read<WarehouseCatalog>(R"({"categories": [{"id": "c1"}, "x", 3, {"id": "c2", "name": "Getränke"}],
            "items": [{"id": "w1", "name": "Cola", "sellPrice": 3, "sellTax": 20}, null]})");
        QCOMPARE(catalog.categories.size(), size_t(2));
        // The category without a name gets "Sonstige" instead of failing.
        QCOMPARE(catalog.categories[0].name, QStringLiteral("Sonstige"));
        QCOMPARE(catalog.categories[1].name, QStringLiteral("Getränke"));
        QCOMPARE(catalog.items.size(), size_t(1));

        // A null list and a missing list both count as empty, so the result equals a default
        // catalogue.
        QVERIFY(read<WarehouseCatalog>(R"({"categories": null})") == WarehouseCatalog());
        QVERIFY(!failureOf<WarehouseCatalog>(R"({"items": [{"id": "w1"}]})").isEmpty());
        // Skipping applies to entries, not to the list itself: an object in place of the list is
        // an error.
        QVERIFY(!failureOf<WarehouseCatalog>(R"({"items": {}})").isEmpty());
    }
};

VPOS_TEST_MAIN(CustomerAndWarehouseRecordsTest)
#include "test_customer_and_warehouse_records.moc"
