// The rules behind the catalogue pane and the side-group picker, as tables:
// colours, the product filter and the selection, the side-group rules (required,
// minimum and maximum, 99 for no limit, free sides by tick order, sub-option caps,
// totals and the result).
#include "features/order/models/catalog_view.h"
#include "features/order/models/side_group_selection.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::order;

namespace {

// The id is also the name, so a table can refer to a category by one short word.
Category category(const QString& id, bool active = true)
{
    Category c;
    c.id = id;
    c.name = id;
    c.isActive = active;
    return c;
}

// Id and name are separate because the search tests need names that differ from the ids they
// expect. The fixed price of 3 matters only where a test sets no other.
Product product(const QString& id, const QString& name, const QString& categoryId, bool active = true)
{
    Product p;
    p.id = id;
    p.name = name;
    p.category = categoryId;
    p.price = 3;
    p.isActive = active;
    return p;
}

// The order of `categoryIds` counts: selecting a meta category picks the first of its categories
// that the catalogue knows.
MetaCategory meta(const QString& id, QStringList categoryIds)
{
    MetaCategory m;
    m.id = id;
    m.name = id;
    m.categoryIds = std::move(categoryIds);
    return m;
}

// Drinks (cola, Cola Zero, soda "Sodawasser" labelled Cola), food, an
// inactive category with a product, a product without category, deposit articles.
CatalogData catalogue(bool withMeta)
{
    // Each excluded product fails for one reason only: "gone" is inactive itself, "relic" is
    // active in an inactive category, and "lost" names a category that does not exist. All three
    // have "Cola" in their names, so a search would find them if a rule were dropped.
    CatalogData c;
    c.categories = {category("drinks"), category("food"), category("old", false), category("deposit")};
    Product soda = product("soda", "Sodawasser", "drinks");
    soda.shortLabel = QStringLiteral("Cola");
    Product crate = product("crate", "Leergut Kiste", "deposit");
    crate.isDepositArticle = true;
    crate.depositKind = QStringLiteral("return");
    Product bottle = product("bottle", "Pfand Flasche", "deposit");
    bottle.isDepositArticle = true;
    bottle.depositKind = QStringLiteral("deposit");
    c.products = {product("cola", "Cola 0,33", "drinks"),    product("zero", "COLA Zero", "drinks"), soda,
                  product("schnitzel", "Schnitzel", "food"), product("gone", "Cola alt", "drinks", false),
                  product("relic", "Cola Relikt", "old"),    product("lost", "Cola verloren", "nowhere"),
                  crate,                                    bottle};
    // "m-food" stands first although "drinks" is the first category, which shows whether a default
    // came from the meta categories or from the category list. "m-none" points only to an unknown
    // category.
    if (withMeta)
        c.metaCategories = {meta("m-food", {"food"}), meta("m-drinks", {"drinks", "deposit"}), meta("m-none", {"x"})};
    return c;
}

// The rules return positions in c.products. Translating them to ids makes a failed comparison
// readable and still checks the order.
QStringList ids(const CatalogData& c, const std::vector<int>& indices)
{
    QStringList out;
    for (int i : indices)
        out << c.products[size_t(i)].id;
    return out;
}

// Without options the field keeps its default, so a plain side is not given an empty option list.
// The name is the id in capitals, which lets the result tests tell a name from an id.
Side side(const QString& id, double price, std::vector<SideSubOption> options = {}, std::optional<QString> mode = {},
          std::optional<int> freeOptions = {})
{
    Side s;
    s.id = id;
    s.name = id.toUpper();
    s.price = price;
    s.tax = 10;
    if (!options.empty())
        s.subOptions = std::move(options);
    s.subOptionsSelectMode = std::move(mode);
    s.subOptionsFreeQuantity = freeOptions;
    return s;
}

// The id serves as the name too. An absent modifier means that the option adds nothing to the
// price.
SideSubOption option(const QString& id, std::optional<double> modifier = {})
{
    return SideSubOption{id, id, modifier};
}

SideGroup group(const QString& id, bool required, int min, int max, std::optional<int> free, QStringList sides)
{
    SideGroup g;
    g.id = id;
    g.name = id;
    g.required = required;
    g.minSelect = min;
    g.maxSelect = max;
    g.freeQuantity = free;
    g.sides = std::move(sides);
    return g;
}

// A product at 10,00 with one group; sides a 1,00, b 2,00, c 3,00, d with sub-options.
SideGroupSelection picker(const SideGroup& g)
{
    // The product holds a single group, so canConfirm() and the total depend on the group under
    // test alone. "d" allows several sub-options with a cap of two, while "s" allows one at a
    // time.
    Product p = product("meal", "Menü", "food");
    p.price = 10;
    p.sideGroups = std::vector<SideGroup>{g};
    std::vector<Side> sides{side("a", 1), side("b", 2), side("c", 3),
                            side("d", 0.5, {option("o1", 0.5), option("o2"), option("o3", 1)}, QStringLiteral("multiple"), 2),
                            side("s", 0, {option("x", 0.3), option("y", 0.6)}, QStringLiteral("single"))};
    return SideGroupSelection(p, sides);
}

}  // namespace

class CatalogRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coloursFromTheCatalogue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // This blue is the fallback for a text that cannot be read as a colour, be it empty, a
        // word or bad hex.
        const QColor blue(0x21, 0x96, 0xF3);
        QTest::newRow("#RRGGBB") << "#1E88E5" << QColor(0x1E, 0x88, 0xE5);
        QTest::newRow("lower case") << "#ff5722" << QColor(0xFF, 0x57, 0x22);
        // The expected value 0x000FFFFF is what FF followed by the three digits reads as. Alpha is
        // 0, red is 0F, and the colour is fully transparent instead of white.
        QTest::newRow("short form is read as a number") << "#FFF" << QColor(0x0F, 0xFF, 0xFF, 0);
        QTest::newRow("empty") << "" << blue;
        QTest::newRow("no colour") << "rot" << blue;
        QTest::newRow("bad hex") << "#12GG45" << blue;
        // Read as decimal, 255 is 0x000000FF: blue at full and alpha at 0. Read as hex it would be
        // 0x255, another colour.
        QTest::newRow("decimal without #") << "255" << QColor(0, 0, 255, 0);
    }
    void coloursFromTheCatalogue()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        // Comparing rgba() includes alpha, which is the part that sets the two transparent rows
        // apart from opaque colours.
        QCOMPARE(parseCatalogColor(text).rgba(), colour.rgba());
    }

    void unitPrices()
    {
        Product p = product("p", "P", "c");
        p.price = 0.25;
        QCOMPARE(effectiveProductPrice(p), 0.25);
        p.isDepositArticle = true;
        p.depositKind = QStringLiteral("return");
        // A returned deposit article is money back to the guest, so its price of 0.25 counts as
        // -0.25.
        QCOMPARE(effectiveProductPrice(p), -0.25);
        p.depositKind = QStringLiteral("deposit");
        p.price = -0.25;
        // A charged deposit comes out positive even when the catalogue stores it as -0.25.
        QCOMPARE(effectiveProductPrice(p), 0.25);
        // Without a kind the stored price passes through with its sign, although the product is
        // still marked as a deposit article.
        p.depositKind = std::nullopt;
        QCOMPARE(effectiveProductPrice(p), -0.25);
    }

    void theFilter_data()
    {
        QTest::addColumn<bool>("withMeta");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<bool>("depositReturn");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("metaId");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QStringList>("shown");
        // "soda" is listed by its category here, and "gone" is missing because it is inactive.
        // Hits keep the order of the catalogue.
        QTest::newRow("tab mode: the category") << false << false << false << "" << "" << "drinks"
                                                << QStringList{"cola", "zero", "soda"};
        // The chosen category "food" has no influence once there is a search text. "soda" stays
        // out because its label "Cola" is not searched, only its name "Sodawasser".
        QTest::newRow("search across categories, name only, any case")
            << false << false << false << "cola" << "" << "food" << QStringList{"cola", "zero"};
        // The text is not trimmed, so a single blank matches names that contain one: "Cola 0,33",
        // "COLA Zero", "Leergut Kiste" and "Pfand Flasche", but not "Schnitzel".
        QTest::newRow("a blank is a search") << false << false << false << " " << "" << "food"
                                             << QStringList{"cola", "zero", "crate", "bottle"};
        // "relic" is an active product, so the empty result comes from its inactive category.
        QTest::newRow("inactive category: nothing") << false << false << false << "" << "" << "old" << QStringList{};
        // The same category also holds "bottle"; of the two deposit articles, only the one of kind
        // "return" is shown.
        QTest::newRow("deposit return seat") << false << false << true << "" << "" << "deposit" << QStringList{"crate"};
        QTest::newRow("show all, no meta selected") << true << true << false << "" << "" << ""
                                                    << QStringList{"cola", "zero", "soda", "schnitzel", "crate", "bottle"};
        QTest::newRow("show all, a meta category") << true << true << false << "" << "m-drinks" << ""
                                                   << QStringList{"cola", "zero", "soda", "crate", "bottle"};
        // An id that no longer exists falls back to the first meta category, "m-food", and so to
        // its only product. That differs from no selection, which shows everything.
        QTest::newRow("show all, unknown meta: the first stands in")
            << true << true << false << "" << "m-gone" << "" << QStringList{"schnitzel"};
        // Both hits are drinks although "m-food" is selected, so the search reaches past the meta
        // category.
        QTest::newRow("show all, search ignores the meta category")
            << true << true << false << "cola" << "m-food" << "" << QStringList{"cola", "zero"};
    }
    void theFilter()
    {
        QFETCH(bool, withMeta);
        QFETCH(bool, showAll);
        QFETCH(bool, depositReturn);
        QFETCH(QString, search);
        QFETCH(QString, metaId);
        QFETCH(QString, categoryId);
        QFETCH(QStringList, shown);
        const CatalogData c = catalogue(withMeta);
        ProductFilter f;
        f.showAll = showAll;
        f.depositReturn = depositReturn;
        f.search = search;
        // An empty cell leaves the selection unset, which the filter treats differently from an id
        // it cannot find.
        if (!metaId.isEmpty())
            f.selection.metaCategoryId = metaId;
        if (!categoryId.isEmpty())
            f.selection.categoryId = categoryId;
        QCOMPARE(ids(c, filterProducts(c, f)), shown);
    }

    // A search finds a name in any case, umlauts too; an umlaut is not its
    // plain letter.
    void searchFoldsCase_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("upper case umlaut") << "KNÖ" << QStringList{"knoedel"};
        // Folding has to go beyond ASCII: "äpfel" must match "ÄPFELSTRUDEL", where the first
        // letter also differs in case.
        QTest::newRow("lower case umlaut in an upper case name") << "äpfel" << QStringList{"strudel"};
        // "ÄPFELSTRUDEL" must not appear here. A search that strips accents would return both
        // products.
        QTest::newRow("a plain letter is no umlaut") << "APFEL" << QStringList{"juice"};
        QTest::newRow("ß stays ß") << "STRAßE" << QStringList{"street"};
    }
    void searchFoldsCase()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        CatalogData c;
        c.categories = {category("food")};
        c.products = {product("knoedel", "Semmelknödel", "food"), product("strudel", "ÄPFELSTRUDEL", "food"),
                      product("juice", "Apfelsaft", "food"), product("street", "Straßenteller", "food")};
        ProductFilter f;
        // No category is selected, so the search text alone decides what is found.
        f.search = search;
        QCOMPARE(ids(c, filterProducts(c, f)), shown);
    }

    // Show-all sections: only categories of the selected meta category that hold
    // a hit; hits outside it make no section (and the list is empty, not "none found").
    void sections()
    {
        const CatalogData c = catalogue(true);
        ProductFilter f;
        f.showAll = true;
        f.search = QStringLiteral("cola");
        f.selection.metaCategoryId = QStringLiteral("m-food");
        const std::vector<int> hits = filterProducts(c, f);
        // The filter still returns "cola" and "zero", both drinks, while "m-food" allows only
        // food. Hits can therefore exist without a single section, and a caller cannot take an
        // empty section list to mean that nothing was found.
        QCOMPARE(hits.size(), size_t(2));
        QVERIFY(productSections(c, hits, f.selection.metaCategoryId).empty());

        f.search.clear();
        f.selection.metaCategoryId.reset();
        const auto all = productSections(c, filterProducts(c, f), std::nullopt);
        // Without a search or a meta category, "drinks", "food" and "deposit" each have a product
        // to show. "old" makes no section.
        QCOMPARE(all.size(), size_t(3));
        // A section stores the position of its category in c.categories, not its id, so it is
        // valid only for the catalogue it was built from.
        QCOMPARE(c.categories[size_t(all[0].category)].id, QStringLiteral("drinks"));
        QCOMPARE(ids(c, all[2].products), (QStringList{"crate", "bottle"}));
    }

    void selection()
    {
        CatalogData plain = catalogue(false);
        plain.categories[0].isActive = false;  // even an inactive first category is chosen
        // Without meta categories only the category is filled in. The dereference relies on a
        // result being there, which is the case when nothing was selected yet.
        QCOMPARE(*initialSelection(plain, {}), (CatalogSelection{std::nullopt, QStringLiteral("drinks")}));
        // An empty result means there is nothing to change: the category is already chosen here,
        // and the catalogue in the next line has none to offer.
        QVERIFY(!initialSelection(plain, {std::nullopt, QStringLiteral("food")}));
        QVERIFY(!initialSelection(CatalogData{}, {}));

        const CatalogData c = catalogue(true);
        // The default comes from the first meta category and its own first category, so it is
        // "food" and not "drinks", the first category overall.
        QCOMPARE(*initialSelection(c, {}), (CatalogSelection{QStringLiteral("m-food"), QStringLiteral("food")}));
        QCOMPARE(selectMetaCategory(c, QStringLiteral("m-drinks")),
                 (CatalogSelection{QStringLiteral("m-drinks"), QStringLiteral("drinks")}));
        // no category of its own: the catalogue's first, and an empty category row
        QCOMPARE(selectMetaCategory(c, QStringLiteral("m-none")),
                 (CatalogSelection{QStringLiteral("m-none"), QStringLiteral("drinks")}));
        QVERIFY(categoryRow(c, QStringLiteral("m-none")).empty());
        QCOMPARE(categoryRow(c, QStringLiteral("m-drinks")).size(), size_t(2));
        // Without a meta category the row holds the active ones of four categories.
        QCOMPARE(categoryRow(c, std::nullopt).size(), size_t(3));  // the inactive one is left out
    }

    void unitsAddUpOverLines()
    {
        OrderScreenCartItem a;
        a.productId = QStringLiteral("cola");
        a.quantity = 2;
        // The copy differs in quantity and note, as two lines of one product do in a cart. The sum
        // goes by product id alone: 2 + 3 = 5.
        OrderScreenCartItem b = a;
        b.quantity = 3;
        b.notes = QStringLiteral("ohne Eis");
        QCOMPARE(unitsByProduct({a, b}).value(QStringLiteral("cola")), 5);
    }

    // --- the side-group picker ---

    void groupRules_data()
    {
        // The table separates two answers: `displayValid` decides how the group looks, while
        // `canConfirm` decides whether the dialog may be finished. They part in the row of a
        // required group with minimum 0.
        QTest::addColumn<bool>("required");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("displayValid");
        QTest::addColumn<bool>("canConfirm");
        QTest::addColumn<QString>("description");
        QTest::newRow("defaults, nothing") << false << 0 << 1 << QStringList{} << QStringList{} << true << true
                                           << "0–1 Auswahl";
        // No tick satisfies the minimum of 0, so the group does not look wrong, but a required
        // group still needs one choice before confirming.
        QTest::newRow("required, min 0, nothing: grey but blocked")
            << true << 0 << 1 << QStringList{} << QStringList{} << true << false << "Pflichtauswahl · 0–1 Auswahl";
        // With a maximum of 1 the second tick pushes out the first, as radio buttons do. Higher
        // maxima do not replace anything.
        QTest::newRow("max 1: a new tick replaces") << true << 1 << 1 << QStringList{"a", "b"} << QStringList{"b"} << true
                                                   << true << "Pflichtauswahl · Wähle 1";
        QTest::newRow("min = max = 2, one") << false << 2 << 2 << QStringList{"a"} << QStringList{"a"} << false << false
                                            << "Wähle 2";
        QTest::newRow("min = max = 2, two") << false << 2 << 2 << QStringList{"a", "b"} << QStringList{"a", "b"} << true
                                            << true << "Wähle 2";
        // The model accepts a third tick and reports the group as invalid afterwards. Keeping the
        // maximum while ticking is the job of isSideEnabled().
        QTest::newRow("three past a maximum of 2") << false << 0 << 2 << QStringList{"a", "b", "c"}
                                                       << QStringList{"a", "b", "c"} << false << false << "0–2 Auswahl";
        // A maximum of 99 means no limit and is written as ∞ in the description; the minimum of 1
        // still applies.
        QTest::newRow("99: no limit") << false << 1 << 99 << QStringList{"a", "b", "c", "d"}
                                      << QStringList{"a", "b", "c", "d"} << true << true << "1–∞ Auswahl";
        // The second "a" removes the first one, so "b" alone is left.
        QTest::newRow("untick") << false << 0 << 3 << QStringList{"a", "b", "a"} << QStringList{"b"} << true << true
                                << "0–3 Auswahl";
    }
    void groupRules()
    {
        QFETCH(bool, required);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, chosen);
        QFETCH(bool, displayValid);
        QFETCH(bool, canConfirm);
        QFETCH(QString, description);
        const SideGroup g = group("g", required, min, max, std::nullopt, {"a", "b", "c", "d"});
        SideGroupSelection s = picker(g);
        // The picker only toggles enabled boxes; a test tick of a disabled one goes through the model
        // to show what the rules say about too many.
        for (const QString& id : ticks)
            s.toggleSide("g", id);
        QCOMPARE(s.chosen("g"), chosen);
        QCOMPARE(s.isDisplayValid(g), displayValid);
        QCOMPARE(s.canConfirm(), canConfirm);
        QCOMPARE(SideGroupSelection::groupDescription(g), description);
    }

    void enabledSides()
    {
        const SideGroup two = group("g", false, 0, 2, std::nullopt, {"a", "b", "c"});
        SideGroupSelection s = picker(two);
        s.toggleSide("g", "a");
        s.toggleSide("g", "b");
        // A ticked side stays enabled at the maximum, otherwise it could not be unticked to make
        // room for another.
        QVERIFY(s.isSideEnabled(two, "a"));
        QVERIFY(!s.isSideEnabled(two, "c"));
        const SideGroup none = group("z", false, 0, 0, std::nullopt, {"a"});
        SideGroupSelection zero = picker(none);
        QVERIFY(!zero.isSideEnabled(none, "a"));
        // With a maximum of 0 nothing can be ticked, and an optional group then does not hold up
        // the confirmation.
        QVERIFY(zero.canConfirm());
        const SideGroup noneRequired = group("z", true, 0, 0, std::nullopt, {"a"});
        // The same group marked as required cannot be satisfied, so confirming stays blocked.
        QVERIFY(!picker(noneRequired).canConfirm());
        const SideGroup many = group("m", false, 0, 99, std::nullopt, {"a", "b", "c"});
        SideGroupSelection unlimited = picker(many);
        for (const char* id : {"a", "b", "c"})
            unlimited.toggleSide("m", id);
        QVERIFY(unlimited.isSideEnabled(many, "a"));
    }

    // Free sides go by tick order; sub-options always cost their modifier.
    void totalsAndResult_data()
    {
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("options");  // sub-options of d
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("result");   // name=price
        // The first two ticks use up the free places, so only C is charged: 10 + 3 = 13. Free goes
        // by time of ticking and not by price, or C would be free and A charged.
        QTest::newRow("A, B, C with 2 free: only C") << QStringList{"a", "b", "c"} << QStringList{} << 13.0
                                                     << QStringList{"A=0", "B=0", "C=3"};
        // The free places are worked out again from the remaining ticks, so C moves into the
        // second one and the total is back at 10.
        QTest::newRow("unticking A moves B and C up") << QStringList{"a", "b", "c", "a"} << QStringList{} << 10.0
                                                      << QStringList{"B=0", "C=0"};
        // The group's free place covers the side's own 0.50 but not the sub-option: 10 + 0 + 0.50
        // = 10.50.
        QTest::newRow("a free side with a paid sub-option") << QStringList{"d"} << QStringList{"o1"} << 10.5
                                                            << QStringList{"D (o1)=0.5"};
        // D is the third tick and pays 0.50, plus 1 for o3 and nothing for o2, so 1.50 and 11.50
        // in total. The 2 set as free quantity on D caps how many options can be chosen and makes
        // none of them free.
        QTest::newRow("a paid side with sub-options in tick order")
            << QStringList{"a", "b", "d"} << QStringList{"o3", "o2"} << 11.5 << QStringList{"A=0", "B=0", "D (o3, o2)=1.5"};
    }
    void totalsAndResult()
    {
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, options);
        QFETCH(double, total);
        QFETCH(QStringList, result);
        SideGroupSelection s = picker(group("g", false, 0, 99, 2, {"a", "b", "c", "d"}));
        for (const QString& id : ticks)
            s.toggleSide("g", id);
        for (const QString& id : options)
            s.toggleSubOption("g", "d", id);
        QCOMPARE(s.totalPrice(), total);
        QStringList got;
        // The sum starts at the product's own price and adds the result sides. It must meet the
        // same total, so that the cart line does not differ from the price shown in the picker.
        double sum = 10;
        for (const Side& side : s.resultSides()) {
            got << side.name + QLatin1Char('=') + QString::number(side.price);
            QCOMPARE(side.groupName, std::optional<QString>("g"));
            sum += side.price;
        }
        QCOMPARE(got, result);
        QCOMPARE(sum, total);
    }

    void subOptions()
    {
        const SideGroup g = group("g", false, 0, 99, std::nullopt, {"d", "s"});
        SideGroupSelection s = picker(g);
        s.toggleSide("g", "d");
        QVERIFY(s.isSideExpanded("g", "d"));  // ticking opens the options at once
        // isSubOptionEnabled() takes the whole side, so this one repeats the options, mode and cap
        // of the "d" in picker(). If they differ, the checks below ask about another side than the
        // one ticked.
        const Side d = side("d", 0.5, {option("o1", 0.5), option("o2"), option("o3", 1)}, QStringLiteral("multiple"), 2);
        s.toggleSubOption("g", "d", "o1");
        s.toggleSubOption("g", "d", "o2");
        QVERIFY(!s.isSubOptionEnabled("g", d, "o3"));  // the cap of two
        // A chosen option stays enabled at the cap so that it can be taken back, and the two lines
        // below show that doing so opens o3 again.
        QVERIFY(s.isSubOptionEnabled("g", d, "o1"));
        s.toggleSubOption("g", "d", "o1");
        QVERIFY(s.isSubOptionEnabled("g", d, "o3"));

        // single: a second choice replaces, the same again keeps it
        s.toggleSide("g", "s");
        s.toggleSubOption("g", "s", "x");
        s.toggleSubOption("g", "s", "y");
        QCOMPARE(s.chosenSubOptions("g", "s"), QStringList{"y"});
        // With a single choice, tapping the chosen option again is no untick; once an option is
        // chosen, a repeated tap does not empty the choice.
        s.toggleSubOption("g", "s", "y");
        QCOMPARE(s.chosenSubOptions("g", "s"), QStringList{"y"});

        // unticking forgets the options and closes the panel; ticking again starts empty and open
        s.toggleSide("g", "d");
        QVERIFY(s.chosenSubOptions("g", "d").isEmpty());
        QVERIFY(!s.isSideExpanded("g", "d"));
        s.toggleSide("g", "d");
        QVERIFY(s.chosenSubOptions("g", "d").isEmpty());
        QVERIFY(s.isSideExpanded("g", "d"));

        // a collapsed group keeps its choices
        s.toggleGroupExpanded("g");
        QVERIFY(!s.isGroupExpanded("g"));
        // "s" comes before "d" because unticking and ticking "d" again put it at the end of the
        // tick order.
        QCOMPARE(s.chosen("g"), (QStringList{"s", "d"}));
    }

    void tagsAndNotes()
    {
        // Required wins over free: the group has two free sides but is tagged "Pflicht".
        QCOMPARE(SideGroupSelection::groupTag(group("g", true, 1, 1, 2, {})), QStringLiteral("Pflicht"));
        QCOMPARE(SideGroupSelection::groupTag(group("g", false, 0, 1, 1, {})), QStringLiteral("Gratis"));
        // A free quantity of 0 counts as no free sides, so the tag falls back to "Optional".
        QCOMPARE(SideGroupSelection::groupTag(group("g", false, 0, 1, 0, {})), QStringLiteral("Optional"));
        // The description joins its parts with a dot in a fixed order: required first, then the
        // range, then the free sides.
        QCOMPARE(SideGroupSelection::groupDescription(group("g", true, 1, 2, 1, {})),
                 QStringLiteral("Pflichtauswahl · 1–2 Auswahl · 1 gratis"));
        // A note of blanks alone becomes absent and not an empty string, while a real note only
        // loses the blanks around it.
        QCOMPARE(trimmedNote(QStringLiteral("   ")), std::nullopt);
        QCOMPARE(trimmedNote(QStringLiteral(" ohne Eis ")), std::optional<QString>("ohne Eis"));
    }
};

VPOS_TEST_MAIN(CatalogRulesTest)
#include "test_catalog_rules.moc"
