/*
 * Checks how the catalogue records are read from JSON and written back: products, sides, side
 * groups, categories, meta categories and the answer that holds them. A test turns a JSON text
 * into a record with read<T> and then compares fields, the keys and text that toJson() gives, or
 * the "Record.key" that failureOf reports for a broken text. Table tests take their rows from the
 * slot with the same name plus _data, which Qt Test runs first. The fixtures at the top are
 * constants, so no test depends on another having run.
 */
#include "core/models/catalog_data.h"
#include "core/models/category.h"
#include "core/models/meta_category.h"
#include "core/models/product.h"
#include "core/models/side.h"
#include "core/models/side_group.h"

#include "core/models/record_test_helpers.h"

#include <QtTest>

#include <set>
#include "test_main.h"

using namespace vpos;
using test::failureOf;
using test::keysOf;
using test::read;

namespace {

// Fills in the optional product keys as well, so a key the reader drops shows up in the tests.
// "hasSides" is false here although two sides are listed, and readsAProduct relies on that clash.
const QByteArray kProduct = R"({"id":"/product/spritzer","name":"Spritzer weiß","shortLabel":"Spr.","color":"#FFAA00",
  "price":3.8,"tax":20,"category":"/category/wein","isDepositArticle":false,"depositKind":"deposit",
  "depositProductId":"/product/pfand","depositQuantity":2,"isActive":false,"sides":["/side/soda","/side/eis"],
  "sideGroups":[{"id":"g","name":"Glas","required":true,"minSelect":1,"maxSelect":99,"freeQuantity":1,
                 "pricePerExtra":0.5,"sides":["/side/soda"],"position":2}],
  "image":"/img/spritzer.png","description":"1/4 l","isPriceFlexible":true,"hasSides":false})";

// Holds just five keys, so the remaining fields must come from defaults or stay unset. The whole
// numbers 3 and 10 are read as doubles and are written as 3.0 and 10.0.
const QByteArray kMinimalProduct = R"({"id":"p","name":"Kaffee","price":3,"tax":10,"category":"c"})";

// Kept outside the test class: moc trips over "#" inside raw strings in class bodies.
const QByteArray kFullCategory =
    R"({"id":"c","name":"Bier","icon":"🍺","color":"#112233","position":4,"isActive":false,"defaultCourseSequenceId":"k"})";

// Splits at each single space and keeps the order, because key lists are compared entry by entry.
// Two spaces in a row would give an empty entry and fail the comparison.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

}  // namespace

// Qt Test finds the private slots through the meta-object, so a new test must be a private slot
// too. As the class is declared in a .cpp file, the .moc include at the end is needed to link it.
class CatalogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAProduct()
    {
        // The full product comes first and the minimal one second, so that both the values read
        // and the defaults are covered.
        const Product p = read<Product>(kProduct);
        QCOMPARE(p.name, QStringLiteral("Spritzer weiß"));
        QCOMPARE(p.price, 3.8);
        // The expected value is wrapped in an optional, so an unset field fails the comparison
        // instead of being dereferenced.
        QCOMPARE(p.depositQuantity, std::optional<int>(2));
        QVERIFY(!p.isActive);
        QVERIFY(p.isPriceFlexible);
        QVERIFY(p.hasSides);  // derived from "sides", not from the "hasSides" key
        QCOMPARE(*p.sides, QStringList({QStringLiteral("/side/soda"), QStringLiteral("/side/eis")}));
        // The reference points into p, which lives to the end of the test.
        const SideGroup& g = p.sideGroups->at(0);
        QVERIFY(g.required);
        QCOMPARE(g.maxSelect, 99);
        // A maxSelect of 99 counts as no upper limit. The default of 1 does not, as
        // sideGroupDefaults shows.
        QVERIFY(g.hasNoUpperLimit());
        QCOMPARE(g.pricePerExtra, std::optional<double>(0.5));
        QCOMPARE(g.position, std::optional<int>(2));

        const Product m = read<Product>(kMinimalProduct);
        // A missing "isActive" means active, while the other flags default to false.
        QVERIFY(m.isActive);
        QVERIFY(!m.isDepositArticle && !m.isPriceFlexible && !m.hasSides);
        QVERIFY(!m.sides && !m.sideGroups && !m.shortLabel && !m.depositQuantity);
    }

    // Rows tell an unset list from an empty one: a missing key and null both leave the field
    // unset, while [] is kept as a list of size 0. In the three cases hasSides is false; it takes
    // one entry to make it true.
    void hasSidesFollowsTheSidesArray_data()
    {
        QTest::addColumn<QByteArray>("sides");
        QTest::addColumn<bool>("hasSides");
        QTest::addColumn<int>("count");  // -1: unset
        QTest::newRow("absent") << QByteArray() << false << -1;
        // Each fragment starts with its own comma, because it is pasted behind the last key of a
        // complete object.
        QTest::newRow("null") << QByteArray(R"(,"sides":null)") << false << -1;
        QTest::newRow("empty") << QByteArray(R"(,"sides":[])") << false << 0;
        QTest::newRow("one") << QByteArray(R"(,"sides":["s1"])") << true << 1;
    }
    void hasSidesFollowsTheSidesArray()
    {
        QFETCH(QByteArray, sides);
        QFETCH(bool, hasSides);
        QFETCH(int, count);
        // For the row "one" the text ends in "category":"c","sides":["s1"]}. For "absent" nothing
        // is inserted, and the object closes right after the category.
        const Product p = read<Product>(R"({"id":"p","name":"n","price":1,"tax":1,"category":"c")" + sides + "}");
        QCOMPARE(p.hasSides, hasSides);
        // The optional is tested before it is dereferenced. No real size can be -1, so that value
        // stands for "unset" without clashing with the empty list.
        QCOMPARE(p.sides ? int(p.sides->size()) : -1, count);
    }

    // A product writes its unset fields as null instead of leaving them out, so the key list is
    // the same for a sparse and a full product. The order of the keys is part of the check.
    void productWritesSixteenKeysWithNulls()
    {
        const json::Object o = read<Product>(kMinimalProduct).toJson();
        QCOMPARE(keysOf(o), words("id name shortLabel color price tax category isDepositArticle depositKind "
                                  "depositProductId depositQuantity isActive hasSides image description isPriceFlexible"));
        // Comparing the whole text also pins the number format: price 3 was read as a double and
        // comes out as 3.0.
        QCOMPARE(json::dump(o),
                 QByteArray(R"({"id":"p","name":"Kaffee","shortLabel":null,"color":null,"price":3.0,"tax":10.0,)"
                            R"("category":"c","isDepositArticle":false,"depositKind":null,"depositProductId":null,)"
                            R"("depositQuantity":null,"isActive":true,"hasSides":false,"image":null,"description":null,)"
                            R"("isPriceFlexible":false})"));
        const json::Object full = read<Product>(kProduct).toJson();
        QCOMPARE(keysOf(full), keysOf(o));  // never "sides" or "sideGroups"
        // The input said false. The written value comes from the two sides that were read, so it
        // still tells the receiver that sides exist although the list itself is left out.
        QCOMPARE(full["hasSides"].get<bool>(), true);
    }

    // The minimal product survives the trip unchanged. The full one loses its lists, so the
    // expected record is adjusted before it is compared.
    void productRoundTrip()
    {
        QVERIFY(test::roundTrips(read<Product>(kMinimalProduct)));
        // Sides and side groups are not written, so they do not come back.
        Product withoutSides = read<Product>(kProduct);
        const Product back = Product::fromJson(json::Value::fromObject(withoutSides.toJson()));
        withoutSides.sides.reset();
        withoutSides.sideGroups.reset();
        // This has to be cleared together with the lists. The written object says "hasSides":
        // true, but the reader derives the flag from "sides", which is missing there.
        withoutSides.hasSides = false;
        QVERIFY(back == withoutSides);
    }

    // Each row breaks one key of an otherwise readable product and names the record and key that
    // must be reported.
    void brokenCatalogueRecordsFail_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failure");
        QTest::newRow("product without category") << QByteArray(R"({"id":"p","name":"n","price":1,"tax":1})")
                                                  << "Product.category";
        QTest::newRow("product price a text") << QByteArray(R"({"id":"p","name":"n","price":"1","tax":1,"category":"c"})")
                                              << "Product.price";
        // An integer field refuses 1.0 even though the value is whole. The other direction is
        // allowed: a price may be written as 1.
        QTest::newRow("depositQuantity 1.0")
            << QByteArray(R"({"id":"p","name":"n","price":1,"tax":1,"category":"c","depositQuantity":1.0})")
            << "Product.depositQuantity";
        // A wrong element is reported under the key of its list, without an index.
        QTest::newRow("side id a number") << QByteArray(R"({"id":"p","name":"n","price":1,"tax":1,"category":"c","sides":[1]})")
                                          << "Product.sides";
        QTest::newRow("sideGroups an object")
            << QByteArray(R"({"id":"p","name":"n","price":1,"tax":1,"category":"c","sideGroups":{}})")
            << "Product.sideGroups";
        // A failure inside a nested record carries the name of that record, so the answer is
        // SideGroup and not Product.
        QTest::newRow("side group maxSelect real")
            << QByteArray(R"({"id":"p","name":"n","price":1,"tax":1,"category":"c","sideGroups":[{"id":"g","name":"n","maxSelect":2.5}]})")
            << "SideGroup.maxSelect";
        QTest::newRow("isActive a number") << QByteArray(R"({"id":"p","name":"n","price":1,"tax":1,"category":"c","isActive":1})")
                                           << "Product.isActive";
    }
    void brokenCatalogueRecordsFail()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failure);
        QCOMPARE(failureOf<Product>(text), failure);
    }

    // Both kinds of category default to position 0 and active. They differ in their lists: a meta
    // category cannot be read without "categoryIds".
    void categoriesAndMetaCategories()
    {
        const Category c = read<Category>(R"({"id":"/category/wein","name":"Wein"})");
        QCOMPARE(c.position, 0);
        QVERIFY(c.isActive);
        QCOMPARE(json::dump(c.toJson()),
                 QByteArray(R"({"id":"/category/wein","name":"Wein","icon":null,"color":null,"position":0,"isActive":true,)"
                            R"("defaultCourseSequenceId":null})"));
        const Category full = read<Category>(kFullCategory);
        QCOMPARE(full.icon, std::optional<QString>(QStringLiteral("🍺")));
        QVERIFY(test::roundTrips(c));
        QVERIFY(test::roundTrips(full));
        QCOMPARE(failureOf<Category>(R"({"id":"c","name":"n","position":"1"})"), QStringLiteral("Category.position"));

        const MetaCategory m = read<MetaCategory>(R"({"id":"m","name":"Getränke","categoryIds":["b","a"]})");
        // The ids stay in the order of the input, "b" before "a".
        QCOMPARE(m.categoryIds, QStringList({QStringLiteral("b"), QStringLiteral("a")}));
        QCOMPARE(m.position, 0);
        QVERIFY(m.isActive);
        QCOMPARE(keysOf(m.toJson()), words("id name icon color categoryIds position isActive"));
        QVERIFY(test::roundTrips(m));
        QCOMPARE(failureOf<MetaCategory>(R"({"id":"m","name":"n"})"), QStringLiteral("MetaCategory.categoryIds"));
        // Unlike the "sides" of a product, null does not count as missing-but-fine here. A missing
        // key, a null list and a null element all fail under the same key.
        QCOMPARE(failureOf<MetaCategory>(R"({"id":"m","name":"n","categoryIds":null})"),
                 QStringLiteral("MetaCategory.categoryIds"));
        QCOMPARE(failureOf<MetaCategory>(R"({"id":"m","name":"n","categoryIds":["a",null]})"),
                 QStringLiteral("MetaCategory.categoryIds"));
    }

    // Rows give the extra keys of a side and the two answers expected from it. The mode must match
    // "single" exactly, so "Single" is read without failure but does not count. An empty
    // "subOptions" list means there are no sub-options.
    void sideSelectionRules_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("singleSelect");
        QTest::addColumn<bool>("hasSubOptions");
        QTest::newRow("nothing") << QByteArray() << false << false;
        QTest::newRow("single") << QByteArray(R"(,"subOptionsSelectMode":"single")") << true << false;
        QTest::newRow("Single") << QByteArray(R"(,"subOptionsSelectMode":"Single")") << false << false;
        QTest::newRow("multiple") << QByteArray(R"(,"subOptionsSelectMode":"multiple")") << false << false;
        QTest::newRow("empty sub-options") << QByteArray(R"(,"subOptions":[])") << false << false;
        QTest::newRow("one sub-option") << QByteArray(R"(,"subOptions":[{"id":"o","name":"Zitrone"}])") << false << true;
    }
    void sideSelectionRules()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, singleSelect);
        QFETCH(bool, hasSubOptions);
        const Side side = read<Side>(R"({"id":"s","name":"Soda","price":0.3,"tax":20)" + extra + "}");
        QCOMPARE(side.isSingleSelect(), singleSelect);
        QCOMPARE(side.hasSubOptions(), hasSubOptions);
        // Round trips cover the odd rows as well, so the text "Single" and an empty "subOptions"
        // list must survive writing.
        QVERIFY(test::roundTrips(side));
    }

    // In contrast to a product, a side leaves unset keys out when it is written: a side with just
    // the four basic keys gives four keys back.
    void sidesReadAndWrite()
    {
        const Side side = read<Side>(R"({"id":"s","name":"Pommes","price":3,"tax":10,"priceModifier":-0.5,
            "subOptions":[{"id":"o1","name":"Ketchup","priceModifier":0},{"id":"o2","name":"Mayo"}],
            "subOptionsSelectMode":"single","subOptionsFreeQuantity":1,"groupName":"Beilagen"})");
        // "o2" has no modifier and stays unset, which is not the same as the 0 given for "o1".
        QCOMPARE(side.subOptions->at(1).priceModifier, std::optional<double>());
        QCOMPARE(keysOf(side.toJson()),
                 words("id name price tax priceModifier subOptions subOptionsSelectMode subOptionsFreeQuantity groupName"));
        QCOMPARE(keysOf(side.toJson()["subOptions"][1]), words("id name"));
        QVERIFY(test::roundTrips(side));
        QCOMPARE(keysOf(read<Side>(R"({"id":"s","name":"n","price":1,"tax":1})").toJson()), words("id name price tax"));
        QCOMPARE(failureOf<Side>(R"({"id":"s","name":"n","price":1})"), QStringLiteral("Side.tax"));
        QCOMPARE(failureOf<Side>(R"({"id":"s","name":"n","price":1,"tax":1,"subOptionsFreeQuantity":1.5})"),
                 QStringLiteral("Side.subOptionsFreeQuantity"));
        // The sub-option without a name makes the whole side fail, reported under the nested
        // record.
        QCOMPARE(failureOf<Side>(R"({"id":"s","name":"n","price":1,"tax":1,"subOptions":[{"id":"o"}]})"),
                 QStringLiteral("SideSubOption.name"));
    }

    // With no limits given, a group allows from 0 up to 1 selection and is not required. Its empty
    // "sides" list is still written, while the unset optional keys are left out.
    void sideGroupDefaults()
    {
        const SideGroup g = read<SideGroup>(R"({"id":"g","name":"Beilage"})");
        QCOMPARE(g.minSelect, 0);
        QCOMPARE(g.maxSelect, 1);
        QVERIFY(!g.required);
        QVERIFY(g.sides.isEmpty());
        QVERIFY(!g.hasNoUpperLimit());
        QCOMPARE(json::dump(g.toJson()),
                 QByteArray(R"({"id":"g","name":"Beilage","required":false,"minSelect":0,"maxSelect":1,"sides":[]})"));
        QVERIFY(test::roundTrips(g));
        // Taken as a copy, because the product it comes from is a temporary that is gone after
        // this statement.
        const SideGroup full = read<Product>(kProduct).sideGroups->at(0);
        QCOMPARE(keysOf(full.toJson()), words("id name required minSelect maxSelect freeQuantity pricePerExtra sides position"));
        QVERIFY(test::roundTrips(full));
    }

    // "categories" and "products" must be present, even if empty. "metaCategories" and "sides" may
    // be missing or null, and both then read as empty lists.
    void catalogueAnswer()
    {
        const CatalogData data = read<CatalogData>(R"({"categories":[{"id":"c2","name":"B"},{"id":"c1","name":"A"}],
            "products":[{"id":"p","name":"n","price":1,"tax":1,"category":"c1"}]})");
        QCOMPARE(data.categories.size(), std::size_t(2));
        QCOMPARE(data.categories[0].id, QStringLiteral("c2"));  // answer order, not sorted
        QCOMPARE(data.products.size(), std::size_t(1));
        QVERIFY(data.metaCategories.empty());
        QVERIFY(data.sides.empty());
        const CatalogData withNulls = read<CatalogData>(R"({"categories":[],"products":[],"metaCategories":null,"sides":null})");
        QVERIFY(withNulls.metaCategories.empty() && withNulls.sides.empty());
        QCOMPARE(failureOf<CatalogData>(R"({"categories":[]})"), QStringLiteral("CatalogData.products"));
        QCOMPARE(failureOf<CatalogData>(R"({"products":[]})"), QStringLiteral("CatalogData.categories"));
        // One broken side fails the whole answer; it is not skipped.
        QCOMPARE(failureOf<CatalogData>(R"({"categories":[],"products":[],"sides":[{"id":"s"}]})"),
                 QStringLiteral("Side.name"));
    }

    // The catalogue is kept for the whole service: the texts its products
    // repeat (category, colour, sides) are held once, not once per product.
    void aCataloguesRepeatedTextsAreHeldOnce()
    {
        // The tail shared by the products: it has the closing brace but no opening one, since the
        // loop puts the brace and a separate id in front.
        const QByteArray product =
            "\"name\":\"Schnitzel\",\"price\":12.5,\"tax\":10,\"category\":\"/category/speisen\","
            "\"color\":\"#FF9800\",\"sides\":[\"/side/pommes\",\"/side/reis\"]}";
        QByteArray text = "{\"categories\":[{\"id\":\"/category/speisen\",\"name\":\"Speisen\"}],\"products\":[";
        // The comma goes before each product except the first, so the list has no trailing comma.
        // The ids run from /product/0 to /product/199.
        for (int i = 0; i < 200; ++i)
            text += QByteArray(i ? "," : "") + "{\"id\":\"/product/" + QByteArray::number(i) + "\"," + product;
        text += "]}";
        const CatalogData data = read<CatalogData>(text);
        // These sets hold addresses, not texts. Copies of a QString that share one buffer return
        // the same constData() pointer, so the size of a set is the number of separate buffers.
        std::set<const QChar*> categories, colours, sides, ids;
        for (const Product& p : data.products) {
            // The contents are checked as well, since sharing a buffer would be no use if it held
            // the wrong text.
            QCOMPARE(p.category, QStringLiteral("/category/speisen"));
            QCOMPARE(p.sides, std::optional<QStringList>({QStringLiteral("/side/pommes"), QStringLiteral("/side/reis")}));
            categories.insert(p.category.constData());
            colours.insert(p.color->constData());
            // Reads the second entry of each list, so sharing is checked for list elements too.
            sides.insert(p.sides->at(1).constData());
            ids.insert(p.id.constData());
        }
        QCOMPARE(categories.size(), std::size_t(1));
        QCOMPARE(colours.size(), std::size_t(1));
        QCOMPARE(sides.size(), std::size_t(1));
        // The counter-check: 200 different ids must give 200 different buffers.
        QCOMPARE(ids.size(), data.products.size());
    }
};

VPOS_TEST_MAIN(CatalogTest)
#include "test_catalog.moc"
