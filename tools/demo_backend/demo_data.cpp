/*
 * Builds the complete in-memory data set that the demo back end starts with, as JSON objects
 * gathered in one DemoData. demoSeed creates an empty DemoData and passes it by reference through
 * the add functions, and each of these fills its own members. Small builder functions turn short
 * keys such as "schnitzel" into path-like ids such as "/product/schnitzel". The parts refer to one
 * another by these id strings alone, so a renamed key has to be renamed wherever another part
 * mentions it. Times are offsets from the single instant handed to demoSeed. The three functions
 * before the unnamed namespace take ids apart or compare them.
 */
#include "demo_data.h"

#include <QStringList>

namespace vpos::demo {

// Cuts after the last slash, so "/branch/wien" gives "wien". An id without a slash comes back
// whole, and an id that ends in a slash gives an empty string. The type part is lost:
// "/staff/1001" and "/customer/1001" both give "1001".
QString lastSegment(const QString& id)
{
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? id : id.mid(slash + 1);
}

// Unlike lastSegment, this removes only a leading "/seat/", whose length is the 6 below:
// "/seat/wien-t4" gives "wien-t4". An id of another type, or a key that is already bare, is
// returned unchanged.
QString seatKey(const QString& seatId)
{
    return seatId.startsWith(QLatin1String("/seat/")) ? seatId.mid(6) : seatId;
}

// Compares two ids when either may come with or without its prefix: "/seat/wien-t4" and "wien-t4"
// match for the prefix "/seat/". The test on a comes first so that two empty ids, meaning nothing
// on either side, do not count as equal.
bool sameId(const QString& a, const QString& b, const QString& prefix)
{
    // The prefix is taken off only where it is present, so each side is normalised on its own and
    // the callers need not agree on one form.
    auto bare = [&](const QString& id) { return id.startsWith(prefix) ? id.mid(prefix.size()) : id; };
    return !a.isEmpty() && bare(a) == bare(b);
}

namespace {

// QString::toStdString encodes as UTF-8, so umlauts survive the step from QString into JSON text.
std::string s(const QString& text) { return text.toStdString(); }

// Converts to UTC before formatting, so the text ends in "Z" and does not depend on the time zone
// of the machine. An invalid QDateTime gives an empty string.
std::string iso(const QDateTime& t) { return s(t.toUTC().toString(Qt::ISODateWithMs)); }

// --- catalogue -------------------------------------------------------------

Json category(const char* key, const char* name, const char* icon, const char* color, int position,
              const char* course = nullptr)
{
    // The course key is always written, as null for a category without a course. Both branches of
    // the conditional are wrapped in Json because a string and nullptr have no common type.
    return Json{{"id", std::string("/category/") + key}, {"name", name}, {"icon", icon}, {"color", color},
                {"position", position}, {"isActive", true},
                {"defaultCourseSequenceId", course ? Json(std::string("/course/") + course) : Json(nullptr)}};
}

// The input for product(): bare keys, without their id prefixes. The table in addCatalogue fills
// it with designated initialisers, which C++ accepts only in declaration order, so moving a field
// here breaks the entries that name it. Fields with a default may be left out of an entry.
struct ProductSpec {
    const char* key;
    const char* name;
    double price;
    double tax;
    const char* category;
    const char* color = nullptr;
    const char* shortLabel = nullptr;
    const char* description = nullptr;
    // Keys of sides attached straight to the product, without a group. An empty list leaves
    // "sides" out of the JSON.
    std::vector<const char*> sides = {};
    // Holds finished group objects, not ids, so each product carries its own copy of the groups.
    // Null stands for no groups.
    Json sideGroups = nullptr;
    const char* deposit = nullptr;     // product key of the deposit added with this product
    int depositQuantity = 1;           // units of the deposit per unit of the product
    bool flexible = false;
    bool active = true;
};

// Turns a spec into the product's JSON. Absence is shown in two ways: optional texts and deposit
// fields are written as null, while "sides" and "sideGroups" are left out altogether. Code that
// reads a product has to cope with both.
Json product(const ProductSpec& p)
{
    // depositQuantity has a default of 1 in the spec but is written only together with a deposit;
    // otherwise both deposit fields are null. The crate "mineral-kiste" names "pfand-flasche" with
    // quantity 6, which at 0.25 each comes to 1.50 of deposit per crate.
    Json j{{"id", std::string("/product/") + p.key},
           {"name", p.name},
           {"shortLabel", p.shortLabel ? Json(p.shortLabel) : Json(nullptr)},
           {"color", p.color ? Json(p.color) : Json(nullptr)},
           {"price", p.price},
           {"tax", p.tax},
           {"category", std::string("/category/") + p.category},
           {"isDepositArticle", false},
           {"depositKind", nullptr},
           {"depositProductId", p.deposit ? Json(std::string("/product/") + p.deposit) : Json(nullptr)},
           {"depositQuantity", p.deposit ? Json(p.depositQuantity) : Json(nullptr)},
           {"isActive", p.active}};
    if (!p.sides.empty()) {
        Json ids = Json::array();
        for (const char* side : p.sides)
            ids.push_back(std::string("/side/") + side);
        j["sides"] = ids;
    }
    if (!p.sideGroups.is_null())
        j["sideGroups"] = p.sideGroups;
    j["image"] = nullptr;
    j["description"] = p.description ? Json(p.description) : Json(nullptr);
    j["isPriceFlexible"] = p.flexible;
    return j;
}

// Builds an ordinary product in the category "pfand" and then overwrites the two fields that
// product() always sets to false and null. The return article has a positive price too, so
// depositKind, "deposit" or "return", is what tells the direction.
Json depositArticle(const char* key, const char* name, double price, const char* kind)
{
    Json j = product({.key = key, .name = name, .price = price, .tax = 20, .category = "pfand", .color = "#90A4AE"});
    j["isDepositArticle"] = true;
    j["depositKind"] = kind;
    return j;
}

Json side(const char* key, const char* name, double price, double tax, const char* groupName = nullptr)
{
    Json j{{"id", std::string("/side/") + key}, {"name", name}, {"price", price}, {"tax", tax}};
    // The group name is left out rather than set to null. "garstufe" and "teesorte" are built
    // without one, since their groups in addCatalogue carry the name.
    if (groupName)
        j["groupName"] = groupName;
    return j;
}

Json subOption(const char* key, const char* name, double priceModifier = 0)
{
    Json j{{"id", std::string("/side-option/") + key}, {"name", name}};
    // A modifier of 0 is not written, so a missing "priceModifier" means no surcharge: "kernoel"
    // gets 0.50, while "hausdressing" has no such key.
    if (priceModifier != 0)
        j["priceModifier"] = priceModifier;
    return j;
}

// Expands keys to side ids and keeps their order. The groups hold only these ids; the side objects
// themselves, with name and price, are in d.sides.
Json sideIds(std::initializer_list<const char*> keys)
{
    Json ids = Json::array();
    for (const char* key : keys)
        ids.push_back(std::string("/side/") + key);
    return ids;
}

// Works from the inside out: first the sides that have sub-options, then the groups that list
// sides by id, then the products that embed the groups. Each stage copies the values of the one
// before, so a later change to a local variable would no longer reach d.
void addCatalogue(DemoData& d)
{
    // The last argument names the course. Only the three food categories have one; drinks and
    // deposits get a null defaultCourseSequenceId. The positions run from 1 to 8 in list order, so
    // a category put in between means renumbering those after it.
    d.categories = Json::array({
        category("vorspeisen", "Vorspeisen & Suppen", "🥣", "#FFB74D", 1, "vorspeise"),
        category("hauptspeisen", "Hauptspeisen", "🍽", "#E57373", 2, "hauptgang"),
        category("desserts", "Desserts", "🍰", "#F06292", 3, "dessert"),
        category("alkoholfrei", "Alkoholfrei", "🥤", "#4FC3F7", 4),
        category("bier", "Bier", "🍺", "#FFD54F", 5),
        category("wein", "Wein & Spritzer", "🍷", "#BA68C8", 6),
        category("kaffee", "Kaffee & Tee", "☕", "#A1887F", 7),
        category("pfand", "Pfand", "♻", "#90A4AE", 8),
    });
    // The two lists of ids together cover the eight categories above, three for food and five for
    // drinks. A new category has to be added to one of them as well if it is to belong to a meta
    // category.
    d.metaCategories = Json::array({
        Json{{"id", "/meta-category/speisen"}, {"name", "Speisen"}, {"icon", "🍽"}, {"color", "#E57373"},
             {"categoryIds", {"/category/vorspeisen", "/category/hauptspeisen", "/category/desserts"}},
             {"position", 1}, {"isActive", true}},
        Json{{"id", "/meta-category/getraenke"}, {"name", "Getränke"}, {"icon", "🥤"}, {"color", "#4FC3F7"},
             {"categoryIds", {"/category/alkoholfrei", "/category/bier", "/category/wein", "/category/kaffee",
                              "/category/pfand"}},
             {"position", 2}, {"isActive", true}},
    });

    // The salad is given its sub-options here, before it is copied into d.sides. Several may be
    // chosen and one is free; the seed states only that number and not which of the chosen ones it
    // applies to.
    Json salat = side("salat", "Gemischter Salat", 3.90, 10, "Extras");
    salat["subOptions"] = Json::array({subOption("hausdressing", "Hausdressing"),
                                       subOption("kernoel", "Kernöl-Dressing", 0.50),
                                       subOption("kuerbiskerne", "Kürbiskerne", 0.80)});
    salat["subOptionsSelectMode"] = "multiple";
    salat["subOptionsFreeQuantity"] = 1;
    // The side itself costs nothing and only carries the choice: "single" allows one of the three
    // sub-options, and none of them has a surcharge.
    Json garstufe = side("garstufe", "Garstufe", 0, 10);
    garstufe["subOptions"] = Json::array({subOption("rosa", "rosa"), subOption("medium", "medium"),
                                          subOption("durch", "durch")});
    garstufe["subOptionsSelectMode"] = "single";
    Json teesorte = side("teesorte", "Teesorte", 0, 20);
    teesorte["subOptions"] = Json::array({subOption("schwarztee", "Schwarztee"), subOption("pfefferminze", "Pfefferminze"),
                                          subOption("kamille", "Kamille"), subOption("fruechtetee", "Früchtetee")});
    teesorte["subOptionsSelectMode"] = "single";
    Json erdaepfelsalat = side("erdaepfelsalat", "Erdäpfel-Vogerlsalat", 1.50, 10, "Beilage");
    // The surcharge of 1.50 is held twice, as the side's price and as its priceModifier. Change
    // both together.
    erdaepfelsalat["priceModifier"] = 1.50;

    // Every side named by a group or by a product's own list below has its object here. A new key
    // in sideIds or in .sides needs an entry in this list too, or its id points at nothing.
    d.sides = Json::array({
        side("pommes", "Pommes frites", 0, 10, "Beilage"),
        side("petersilerdaepfel", "Petersilerdäpfel", 0, 10, "Beilage"),
        side("reis", "Reis", 0, 10, "Beilage"),
        erdaepfelsalat,
        side("preiselbeeren", "Preiselbeeren", 0.90, 10, "Extras"),
        salat,
        side("sauce-tartare", "Sauce Tartare", 1.20, 10, "Extras"),
        side("semmel", "Semmel", 0, 10, "Beilage"),
        side("semmelknoedel", "Semmelknödel", 0, 10, "Beilage"),
        side("schwarzbrot", "Schwarzbrot", 0.60, 10, "Brot"),
        side("kornspitz", "Kornspitz", 0.80, 10, "Brot"),
        side("nockerl", "Butternockerl", 0, 10, "Beilage"),
        garstufe,
        side("roesterdaepfel", "Rösterdäpfel", 0, 10, "Beilage"),
        side("cremespinat", "Cremespinat", 1.80, 10, "Beilage"),
        side("schnittlauchsauce", "Schnittlauchsauce", 0.90, 10, "Extras"),
        side("schlagobers", "Schlagobers", 0.90, 10, "Extras"),
        side("vanilleeis", "Vanilleeis", 1.90, 10, "Extras"),
        side("hafermilch", "Hafermilch", 0.40, 20, "Extras"),
        teesorte,
    });

    // minSelect and maxSelect of 1 make this a choice of exactly one. Two products, "schnitzel"
    // and "zwiebelrostbraten", embed it, so a change here affects both.
    const Json beilage{{"id", "/side-group/beilage"}, {"name", "Beilage"}, {"required", true}, {"minSelect", 1},
                       {"maxSelect", 1}, {"sides", sideIds({"pommes", "petersilerdaepfel", "reis", "erdaepfelsalat"})},
                       {"position", 1}};
    // Optional, therefore minSelect is 0. With three sides in the group, a maxSelect of 99 sets no
    // practical limit on different extras.
    const Json extras{{"id", "/side-group/extras"}, {"name", "Extras"}, {"required", false}, {"minSelect", 0},
                      {"maxSelect", 99}, {"sides", sideIds({"preiselbeeren", "salat", "sauce-tartare"})},
                      {"position", 2}};
    // Takes one or two sides, the first of them free. It has the same display name as the group
    // "beilage" but an id of its own, because the limits and the sides differ.
    const Json gulaschBeilage{{"id", "/side-group/gulasch-beilage"}, {"name", "Beilage"}, {"required", true},
                              {"minSelect", 1}, {"maxSelect", 2}, {"freeQuantity", 1},
                              {"sides", sideIds({"semmel", "semmelknoedel", "nockerl"})}, {"position", 1}};
    // Equal limits of 2 demand exactly two breads. For "schwarzbrot" at 0.60 and "kornspitz" at
    // 0.80 the list prices add up to 1.40, from which the one free bread still has to be taken
    // off.
    const Json brotGroup{{"id", "/side-group/brot"}, {"name", "Brot"}, {"required", true}, {"minSelect", 2},
                         {"maxSelect", 2}, {"freeQuantity", 1},
                         {"sides", sideIds({"semmel", "schwarzbrot", "kornspitz"})}, {"position", 1}};
    // Position 0 places this group ahead of "beilage" with position 1 on "zwiebelrostbraten", the
    // product that uses both.
    const Json garstufeGroup{{"id", "/side-group/garstufe"}, {"name", "Garstufe"}, {"required", true},
                             {"minSelect", 1}, {"maxSelect", 1}, {"sides", sideIds({"garstufe"})}, {"position", 0}};
    // The tea's kinds are sub-options of its one side: the group's picker offers them.
    const Json teesorteGroup{{"id", "/side-group/teesorte"}, {"name", "Teesorte"}, {"required", true},
                             {"minSelect", 1}, {"maxSelect", 1}, {"sides", sideIds({"teesorte"})}, {"position", 0}};

    // The salad's dressings are sub-options: it is offered through a group, whose picker shows them.
    const Json salatGroup{{"id", "/side-group/salat"}, {"name", "Salat dazu"}, {"required", false},
                          {"minSelect", 0}, {"maxSelect", 1}, {"sides", sideIds({"salat"})}, {"position", 1}};

    // The order of the entries is the order in d.products. The two "diverses" entries have price 0
    // together with .flexible, as their price is entered at the till. "eierschwammerl" is inactive
    // but still listed, so the data also contains a product with isActive false. Names and prices
    // are repeated by hand in addPreOrders and addCarts and have to be changed there too.
    const std::vector<ProductSpec> products = {
        {.key = "frittatensuppe", .name = "Frittatensuppe", .price = 4.90, .tax = 10, .category = "vorspeisen",
         .color = "#FFB74D", .shortLabel = "Frittaten"},
        {.key = "leberknoedelsuppe", .name = "Leberknödelsuppe", .price = 5.20, .tax = 10, .category = "vorspeisen",
         .color = "#FFB74D"},
        {.key = "champignons", .name = "Gebackene Champignons", .price = 8.90, .tax = 10, .category = "vorspeisen",
         .color = "#FFA726", .sides = {"sauce-tartare"}},
        {.key = "diverses-speisen", .name = "Diverses Speisen", .price = 0, .tax = 10, .category = "vorspeisen",
         .color = "#BDBDBD", .description = "Preis wird beim Bonieren eingegeben", .flexible = true},
        {.key = "schnitzel", .name = "Wiener Schnitzel vom Kalb", .price = 22.90, .tax = 10, .category = "hauptspeisen",
         .color = "#E57373", .shortLabel = "Schnitzel Kalb", .description = "In Butterschmalz gebacken, mit Zitrone",
         .sideGroups = Json::array({beilage, extras})},
        {.key = "schweinsbraten", .name = "Schweinsbraten mit Knödel und Kraut", .price = 16.50, .tax = 10,
         .category = "hauptspeisen", .color = "#E57373", .shortLabel = "Schweinsbraten"},
        {.key = "tafelspitz", .name = "Tafelspitz mit Apfelkren", .price = 21.50, .tax = 10, .category = "hauptspeisen",
         .color = "#EF5350", .shortLabel = "Tafelspitz", .sides = {"roesterdaepfel", "cremespinat", "schnittlauchsauce"}},
        {.key = "kaesespaetzle", .name = "Käsespätzle mit Röstzwiebeln", .price = 13.90, .tax = 10,
         .category = "hauptspeisen", .color = "#E57373", .shortLabel = "Käsespätzle",
         .sideGroups = Json::array({salatGroup})},
        {.key = "gulasch", .name = "Rindsgulasch", .price = 14.90, .tax = 10, .category = "hauptspeisen",
         .color = "#D84315", .sideGroups = Json::array({gulaschBeilage})},
        {.key = "zwiebelrostbraten", .name = "Zwiebelrostbraten", .price = 24.50, .tax = 10, .category = "hauptspeisen",
         .color = "#C62828", .sideGroups = Json::array({garstufeGroup, beilage})},
        {.key = "eierschwammerl", .name = "Eierschwammerlgulasch mit Knödel", .price = 15.90, .tax = 10,
         .category = "hauptspeisen", .color = "#E57373", .description = "Saisonal", .active = false},
        {.key = "brettljause", .name = "Brettljause", .price = 12.90, .tax = 10, .category = "vorspeisen",
         .description = "Im Farbton der Kategorie; zwei Brote, eines davon gratis",
         .sideGroups = Json::array({brotGroup})},
        {.key = "kaiserschmarrn", .name = "Kaiserschmarrn mit Zwetschkenröster", .price = 11.90, .tax = 10,
         .category = "desserts", .color = "#F06292", .shortLabel = "Kaiserschmarrn"},
        {.key = "apfelstrudel", .name = "Apfelstrudel", .price = 6.50, .tax = 10, .category = "desserts",
         .color = "#F06292", .sides = {"schlagobers", "vanilleeis"}},
        {.key = "sachertorte", .name = "Sachertorte", .price = 6.90, .tax = 10, .category = "desserts",
         .color = "#8D6E63", .sides = {"schlagobers"}},
        {.key = "topfenknoedel", .name = "Topfenknödel", .price = 8.90, .tax = 10, .category = "desserts",
         .color = "#F48FB1"},
        {.key = "kraeuterlimo", .name = "Kräuterlimonade 0,35 l", .price = 3.90, .tax = 20, .category = "alkoholfrei",
         .color = "#4FC3F7", .shortLabel = "Kräuterlimo", .deposit = "pfand-flasche"},
        {.key = "mineral-kiste", .name = "Mineralwasser Kiste 6 × 0,33 l", .price = 18.90, .tax = 20,
         .category = "alkoholfrei", .color = "#0288D1", .shortLabel = "Mineral Kiste", .deposit = "pfand-flasche",
         .depositQuantity = 6},
        {.key = "mineral", .name = "Mineralwasser prickelnd 0,33 l", .price = 3.50, .tax = 20, .category = "alkoholfrei",
         .color = "#81D4FA", .shortLabel = "Mineral", .deposit = "pfand-flasche"},
        {.key = "apfelsaft-gespritzt", .name = "Apfelsaft gespritzt 0,5 l", .price = 4.20, .tax = 20,
         .category = "alkoholfrei", .color = "#AED581", .shortLabel = "Apfel gespritzt"},
        {.key = "holunder-gespritzt", .name = "Holundersaft gespritzt 0,5 l", .price = 4.20, .tax = 20,
         .category = "alkoholfrei", .color = "#CE93D8", .shortLabel = "Holler gespritzt"},
        {.key = "cola", .name = "Cola 0,33 l", .price = 3.90, .tax = 20, .category = "alkoholfrei", .color = "#6D4C41",
         .deposit = "pfand-dose"},
        {.key = "diverses-getraenke", .name = "Diverses Getränke", .price = 0, .tax = 20, .category = "alkoholfrei",
         .color = "#BDBDBD", .description = "Preis wird beim Bonieren eingegeben", .flexible = true},
        {.key = "maerzen", .name = "Märzen 0,5 l", .price = 4.90, .tax = 20, .category = "bier", .color = "#FFD54F",
         .shortLabel = "Märzen groß"},
        {.key = "maerzen-klein", .name = "Märzen 0,3 l", .price = 3.90, .tax = 20, .category = "bier",
         .color = "#FFE082", .shortLabel = "Märzen klein"},
        {.key = "zwickl", .name = "Zwickl 0,5 l", .price = 5.20, .tax = 20, .category = "bier", .color = "#FFCA28"},
        {.key = "radler", .name = "Radler 0,5 l", .price = 4.70, .tax = 20, .category = "bier", .color = "#FFF176"},
        {.key = "weissbier", .name = "Weißbier 0,5 l", .price = 5.40, .tax = 20, .category = "bier", .color = "#FFB300"},
        {.key = "bier-alkoholfrei", .name = "Alkoholfreies Bier 0,33 l", .price = 4.20, .tax = 20, .category = "bier",
         .color = "#FFE082", .shortLabel = "Bier alkoholfrei", .deposit = "pfand-flasche"},
        {.key = "veltliner", .name = "Grüner Veltliner 1/8", .price = 3.80, .tax = 20, .category = "wein",
         .color = "#DCE775", .shortLabel = "Veltliner 1/8"},
        {.key = "zweigelt", .name = "Blauer Zweigelt 1/8", .price = 4.20, .tax = 20, .category = "wein",
         .color = "#AD1457", .shortLabel = "Zweigelt 1/8"},
        {.key = "spritzer", .name = "Weißer Spritzer 1/4", .price = 3.60, .tax = 20, .category = "wein",
         .color = "#F0F4C3", .shortLabel = "Spritzer"},
        {.key = "sekt", .name = "Sekt brut 0,1 l", .price = 5.50, .tax = 20, .category = "wein", .color = "#FFF9C4"},
        {.key = "melange", .name = "Wiener Melange", .price = 3.90, .tax = 20, .category = "kaffee", .color = "#A1887F",
         .shortLabel = "Melange", .sides = {"hafermilch"}},
        {.key = "verlaengerter", .name = "Verlängerter", .price = 3.60, .tax = 20, .category = "kaffee",
         .color = "#8D6E63", .sides = {"hafermilch"}},
        {.key = "einspaenner", .name = "Einspänner", .price = 4.50, .tax = 20, .category = "kaffee", .color = "#795548"},
        {.key = "tee", .name = "Tee", .price = 3.40, .tax = 20, .category = "kaffee", .color = "#BCAAA4",
         .sideGroups = Json::array({teesorteGroup})},
    };
    d.products = Json::array();
    for (const ProductSpec& p : products)
        d.products.push_back(product(p));
    // The keys "pfand-flasche" and "pfand-dose" are what .deposit refers to in the table above;
    // the ids match only as long as both spellings agree. The deposit articles follow the ordinary
    // products in the list.
    d.products.push_back(depositArticle("pfand-flasche", "Pfand Flasche", 0.25, "deposit"));
    d.products.push_back(depositArticle("pfand-dose", "Pfand Dose", 0.25, "deposit"));
    d.products.push_back(depositArticle("pfand-rueckgabe", "Pfandrückgabe", 0.25, "return"));
}

// --- branches, staff, tables -------------------------------------------------

Json staffMember(int id, const char* first, const char* last, const char* pin)
{
    // Derives the mail name from first and last name. The text is put in lower case first, so the
    // replacements need only the small umlauts: "Ö" becomes "ö" and then "oe". Other special
    // letters, such as "ß", would stay as they are.
    QString mail = QString::fromUtf8(first).toLower() + QLatin1Char('.') + QString::fromUtf8(last).toLower();
    mail.replace(QStringLiteral("ä"), QStringLiteral("ae")).replace(QStringLiteral("ö"), QStringLiteral("oe"))
        .replace(QStringLiteral("ü"), QStringLiteral("ue"));
    // The PIN is stored as text, which keeps a leading zero. A null pointer becomes a JSON null,
    // as for one member of staff in each branch, so the data has people with and without a PIN.
    return Json{{"id", "/staff/" + std::to_string(id)}, {"firstName", first}, {"lastName", last},
                {"emailAddress", s(mail) + "@goldener-hirsch.example"}, {"posPin", pin ? Json(pin) : Json(nullptr)}};
}

// Section and room group ids both contain the branch, so each branch can have its own "stube":
// "/section/wien-stube" and "/section/graz-stube". Without a room group both of its keys are left
// out, which is how the booking sections are made.
Json section(const QString& branch, const char* key, const char* name, const char* shortcut,
             const char* roomGroup = nullptr, const char* roomGroupName = nullptr, const char* color = nullptr)
{
    const std::string b = s(lastSegment(branch));
    Json j{{"id", "/section/" + b + "-" + key}, {"name", name}, {"shortcut", shortcut}, {"branch", s(branch)},
           {"active", true}};
    if (roomGroup) {
        // The caller passes only the short key, such as "innen", and the full id becomes
        // "/room-group/wien-innen". The floor plan lines in addBranches spell out the same full id
        // and must agree with it.
        j["roomGroup"] = "/room-group/" + b + "-" + roomGroup;
        j["roomGroupName"] = roomGroupName;
    }
    if (color)
        j["color"] = color;
    return j;
}

// Filled by position in addBranches, so the order of the fields matters. To give a width without a
// size, nullptr has to stand in the size's place, as for "g5".
struct TableSpec {
    const char* key;      // seat key without the branch prefix ("t1")
    const char* name;
    double x, y;
    const char* shape;    // "circle" or "rectangle"
    const char* size = nullptr;
    // A width of 0 means no measurements of its own; addTables then leaves out both width and
    // height, whatever the height says.
    double width = 0, height = 0;
    double rotation = 0;
};

// Creates the seats of one section. The seat id contains the branch but not the section, as in
// "/seat/wien-t1", so a key has to be unique within the whole branch. That is why garden, parlour
// and bar use the letters g, t and b.
void addTables(DemoData& d, const QString& branch, const char* sectionKey, const std::vector<TableSpec>& tables)
{
    const std::string b = s(lastSegment(branch));
    // Counting starts again at 1 in each call, so positions order the tables within one section
    // and repeat between sections.
    int position = 1;
    for (const TableSpec& t : tables) {
        Json seat{{"id", "/seat/" + b + "-" + t.key}, {"name", t.name}, {"active", true},
                  {"section", "/section/" + b + "-" + sectionKey}, {"position", position++},
                  {"x", t.x}, {"y", t.y}, {"shape", t.shape}};
        if (t.size)
            seat["size"] = t.size;
        // Width and height go together: a table has both or neither. The round tables in
        // addBranches have neither.
        if (t.width > 0) {
            seat["width"] = t.width;
            seat["height"] = t.height;
        }
        if (t.rotation != 0)
            seat["rotation"] = t.rotation;
        d.seats.push_back(seat);
    }
}

// Adds the same seven booking seats to a branch. They have no coordinates or shape, and their
// section "special-bookings" belongs to no room group. The branch is at the end of the id here, as
// in "/seat/special-bruch-wien", whereas table ids have it in front.
void addSpecialSeats(DemoData& d, const QString& branch)
{
    const std::string b = s(lastSegment(branch));
    const std::pair<const char*, const char*> kinds[] = {{"eigenverbrauch", "Eigenverbrauch"},
                                                         {"personal", "Personalessen"},
                                                         {"bruch", "Bruch/Schwund"},
                                                         {"probe", "Verkostung"},
                                                         {"geschenk", "Marketing"},
                                                         {"deposit-return", "Pfandretoure"},
                                                         {"voucher", "Gutscheinverkauf"}};
    int position = 1;
    for (const auto& [kind, name] : kinds)
        d.seats.push_back(Json{{"id", "/seat/special-" + std::string(kind) + "-" + b}, {"name", name},
                               {"active", true}, {"section", "/section/" + b + "-special-bookings"},
                               {"position", position++}});
}

Json line(double x1, double y1, double x2, double y2, const QString& roomGroup, const char* id,
          const char* label = nullptr, const char* color = nullptr, double thickness = 0)
{
    // The room group is expected as a full id, unlike in section(). The line's own id gets no
    // branch added either, so the callers put "wien-" or "graz-" into it to keep it unique.
    // Colour, thickness and label are written only if given.
    Json j{{"id", std::string("/floor-plan-line/") + id}, {"roomGroup", s(roomGroup)}, {"startX", x1},
           {"startY", y1}, {"endX", x2}, {"endY", y2}};
    if (color)
        j["color"] = color;
    if (thickness > 0)
        j["thickness"] = thickness;
    if (label)
        j["label"] = label;
    return j;
}

Json printerObject(const DemoOptions& o)
{
    // The receipt printer object has no id, while printerInfo below adds one. Both take host and
    // port from the same options, so receipt, kitchen and bar printers all lead to one device.
    return Json{{"name", "Bondrucker Theke"}, {"ipAddress", s(o.printerHost)}, {"port", o.printerPort}, {"model", "tm-m30"}};
}

Json printerInfo(const DemoOptions& o, const char* id, const char* name)
{
    return Json{{"id", id}, {"name", name}, {"ipAddress", s(o.printerHost)}, {"model", "tm-m30"},
                {"port", o.printerPort}};
}

// Fills branches, staff, sections, seats, floor plan lines and till settings, first for Wien and
// then for Graz. The keys given to section() are repeated in addTables and addSpecialSeats to
// build the seats' section ids, so both places must use the same spelling.
void addBranches(DemoData& d, const DemoOptions& o)
{
    const QString wien = QStringLiteral("/branch/wien");
    const QString graz = QStringLiteral("/branch/graz");
    // Wien has to stay the first element, since the receipt printer is attached to d.branches[0]
    // afterwards.
    d.branches = Json::array({
        Json{{"id", s(wien)}, {"name", "Goldener Hirsch – Wien"}, {"address", "Neubaugasse 12"},
             {"zip", "1070"}, {"city", "Wien"}, {"isDefault", true}, {"isStorage", false}, {"isKioskMode", false},
             {"phone", "+43 1 523 45 67"}, {"uid", "ATU12345678"}, {"vatNo", "ATU12345678"}},
        Json{{"id", s(graz)}, {"name", "Goldener Hirsch – Graz"}, {"address", "Sporgasse 7"}, {"zip", "8010"},
             {"city", "Graz"}, {"isDefault", false}, {"isStorage", false}, {"isKioskMode", false},
             {"phone", "+43 316 81 22 33"}, {"uid", "ATU12345678"}, {"vatNo", "ATU12345678"}},
    });
    // Wien prints its receipts on the demo printer; Graz has no receipt
    // printer of its own in the back end (its kitchen and bar printers are
    // in the till settings below).
    d.branches[0]["printer"] = printerObject(o);

    // Staff is kept per branch under the full branch id. The numbers begin at 1001 for Wien and
    // 2001 for Graz, so they do not collide, and addCarts refers to some of them.
    d.staff[s(wien)] = Json::array({staffMember(1001, "Maria", "Gruber", "1234"),
                                    staffMember(1002, "Thomas", "Berger", "2580"),
                                    staffMember(1003, "Lisa", "Wimmer", nullptr),
                                    staffMember(1004, "Stefan", "Hofer", "0707"),
                                    staffMember(1005, "Sophie", "Moser", "4711")});
    d.staff[s(graz)] = Json::array({staffMember(2001, "Katharina", "Pichler", "4321"),
                                    staffMember(2002, "Lukas", "Steiner", nullptr),
                                    staffMember(2003, "Julia", "Brunner", "1357")});

    // Wien: a garden outside, the parlour and the bar inside.
    d.sections.push_back(section(wien, "gastgarten", "Gastgarten", "GG", "aussen", "Außenbereich", "#66BB6A"));
    d.sections.push_back(section(wien, "stube", "Stube", "ST", "innen", "Innenbereich", "#8D6E63"));
    d.sections.push_back(section(wien, "bar", "Bar", "BAR", "innen", "Innenbereich", "#5C6BC0"));
    // This section and the two after it are for bookings rather than places in a room, so they
    // have no room group and no colour. Graz has only the last two of them.
    d.sections.push_back(section(wien, "pre-orders-bookings", "Vorbestellungen", "VB"));
    d.sections.push_back(section(wien, "customers-bookings", "Kunden", "KD"));
    d.sections.push_back(section(wien, "special-bookings", "Sonderbuchungen", "SB"));
    addTables(d, wien, "gastgarten",
              {{"g1", "G1", 0, 0, "circle"}, {"g2", "G2", 2, 0, "circle"}, {"g3", "G3", 4, 0, "circle"},
               {"g4", "G4", 6, 0, "circle", "large"}, {"g5", "G5", 0, 2.5, "rectangle", nullptr, 2, 1},
               {"g6", "G6", 3, 2.5, "rectangle", nullptr, 2, 1}, {"g7", "G7", 6, 2.5, "rectangle", nullptr, 2, 1},
               {"g8", "G8", 8, 1.2, "rectangle", "large", 1, 2, 90}});
    // Parlour and bar share the room group "innen" and therefore one coordinate system. The
    // parlour tables lie at y 0 and 2 and the bar seats at y 5, so the two do not overlap.
    addTables(d, wien, "stube",
              {{"t1", "T1", 0, 0, "rectangle", nullptr, 1.5, 1}, {"t2", "T2", 2, 0, "rectangle", nullptr, 1.5, 1},
               {"t3", "T3", 4, 0, "rectangle", nullptr, 1.5, 1}, {"t4", "T4", 6, 0, "rectangle", "large", 2, 1},
               {"t5", "T5", 0, 2, "circle"}, {"t6", "T6", 2, 2, "circle"}, {"t7", "T7", 4, 2, "circle", "small"},
               {"t8", "T8", 6, 2, "rectangle", nullptr, 2, 1, 45}});
    addTables(d, wien, "bar",
              {{"b1", "B1", 0, 5, "circle", "small"}, {"b2", "B2", 1.5, 5, "circle", "small"},
               {"b3", "B3", 3, 5, "circle", "small"}, {"b4", "B4", 4.5, 5, "circle", "small"},
               {"b5", "Stehtisch", 7, 5, "circle"}});
    addSpecialSeats(d, wien);
    // These ids must equal what section() builds from the branch key and "aussen" or "innen";
    // otherwise the lines belong to a room group that no section has.
    const QString aussen = QStringLiteral("/room-group/wien-aussen");
    const QString innen = QStringLiteral("/room-group/wien-innen");
    // Four lines enclose the garden from (-1, -1) to (9, 3.5): fence on three sides and the house
    // wall at the bottom. The table coordinates, from 0 to 8 across and 0 to 2.5 down, lie inside.
    d.floorPlanLines.push_back(line(-1, -1, 9, -1, aussen, "wien-zaun-nord", "Zaun", "#6D4C41", 4));
    d.floorPlanLines.push_back(line(-1, -1, -1, 3.5, aussen, "wien-zaun-west", nullptr, "#6D4C41", 4));
    d.floorPlanLines.push_back(line(9, -1, 9, 3.5, aussen, "wien-zaun-ost", nullptr, "#6D4C41", 4));
    d.floorPlanLines.push_back(line(-1, 3.5, 9, 3.5, aussen, "wien-hauswand", "Hauswand"));
    d.floorPlanLines.push_back(line(-1, -1, 7.5, -1, innen, "wien-wand-nord", "Fenster"));
    d.floorPlanLines.push_back(line(-1, -1, -1, 6.5, innen, "wien-wand-west"));
    d.floorPlanLines.push_back(line(7.5, -1, 7.5, 3.5, innen, "wien-wand-ost"));
    // The wall between parlour and bar stops at x 5.5, while the east wall stands at x 7.5. The
    // gap of 2 units is the passage that the label names.
    d.floorPlanLines.push_back(line(-1, 3.5, 5.5, 3.5, innen, "wien-trennwand", "Durchgang"));
    // The counter at y 6 runs just below the four bar seats at y 5, from x -0.5 to 5, and so spans
    // their x values of 0 to 4.5.
    d.floorPlanLines.push_back(line(-0.5, 6, 5, 6, innen, "wien-theke", "Theke", "#8D6E63", 8));

    // Graz: parlour and bar in one room.
    d.sections.push_back(section(graz, "stube", "Stube", "ST", "haus", "Gasthaus", "#8D6E63"));
    d.sections.push_back(section(graz, "bar", "Bar", "BAR", "haus", "Gasthaus", "#5C6BC0"));
    d.sections.push_back(section(graz, "customers-bookings", "Kunden", "KD"));
    d.sections.push_back(section(graz, "special-bookings", "Sonderbuchungen", "SB"));
    // Keys such as "t1" may be used again here because addTables puts the branch in front:
    // "/seat/graz-t1" is a different seat from "/seat/wien-t1".
    addTables(d, graz, "stube",
              {{"t1", "1", 0, 0, "rectangle", nullptr, 2, 1}, {"t2", "2", 3, 0, "rectangle", nullptr, 2, 1},
               {"t3", "3", 0, 2, "circle"}, {"t4", "4", 3, 2, "circle"}, {"t5", "5", 6, 1, "rectangle", "large", 1, 2}});
    addTables(d, graz, "bar",
              {{"b1", "Bar 1", 0, 5, "circle", "small"}, {"b2", "Bar 2", 1.5, 5, "circle", "small"},
               {"b3", "Bar 3", 3, 5, "circle", "small"}});
    addSpecialSeats(d, graz);
    const QString haus = QStringLiteral("/room-group/graz-haus");
    d.floorPlanLines.push_back(line(-1, -1, 8, -1, haus, "graz-wand-nord"));
    d.floorPlanLines.push_back(line(-1, -1, -1, 6.5, haus, "graz-wand-west"));
    d.floorPlanLines.push_back(line(8, -1, 8, 6.5, haus, "graz-wand-ost"));
    d.floorPlanLines.push_back(line(-0.5, 6, 4, 6, haus, "graz-theke", "Theke", "#8D6E63", 8));

    for (const QString& branch : {wien, graz}) {
        // The two branches differ on purpose in their settings: Wien has the monitor and ERP
        // switched on and the output mode "monitor-only", Graz has both off and "printer-only".
        // One start of the demo thus offers both set-ups.
        const bool wienBranch = branch == wien;
        const std::string b = s(lastSegment(branch));
        // The printer ids are built in temporary strings. Their c_str() pointers stay valid to the
        // end of this full statement, which is long enough because printerInfo puts the text into
        // its Json before it returns.
        d.posSettings[s(branch)] =
            Json{{"id", "/pos-settings/" + b}, {"branchId", s(branch)}, {"monitorEnabled", wienBranch},
                 {"orderOutputMode", wienBranch ? "monitor-only" : "printer-only"},
                 {"kitchenPrinter", printerInfo(o, ("/printer/" + b + "-kueche").c_str(), "Küche")},
                 {"barPrinter", printerInfo(o, ("/printer/" + b + "-schank").c_str(), "Schank")},
                 {"erpEnabled", wienBranch}};
    }
}

// --- sign-in -------------------------------------------------------------------

void addAccounts(DemoData& d)
{
    // Short copies of the branches, with id and name only, for the accounts. They are not taken
    // from d.branches, so a renamed branch has to be changed here as well.
    const Json wien{{"id", "/branch/wien"}, {"name", "Goldener Hirsch – Wien"}};
    const Json graz{{"id", "/branch/graz"}, {"name", "Goldener Hirsch – Graz"}};
    // The two accounts cover different cases: this one is an admin with both branches, the one
    // below has the role "staff" and Wien alone.
    d.accounts.push_back({QStringLiteral("demo"), QStringLiteral("demo1234"),
                          Json{{"id", "/user/demo"}, {"email", "demo@goldener-hirsch.example"}, {"firstName", "Eva"},
                               {"lastName", "Leitner"}, {"role", "admin"}, {"branches", Json::array({wien, graz})}}});
    d.accounts.push_back({QStringLiteral("service"), QStringLiteral("service1234"),
                          Json{{"id", "/user/service"}, {"email", "service@goldener-hirsch.example"},
                               {"firstName", "Florian"}, {"lastName", "Koller"}, {"role", "staff"},
                               {"branches", Json::array({wien})}}});
}

// --- company, customers, pre-orders, payments, warehouse -------------------

void addCompany(DemoData& d)
{
    // The picture's URL appears here and again in d.heroImage, and the two should stay the same.
    // The "\n" in the footer text splits it into two lines.
    d.companySettings = Json{{"id", "/company/goldener-hirsch"},
                             {"companyName", "Gasthaus Goldener Hirsch"},
                             {"logoUrl", "/api/pos/company-logo"},
                             {"website", "www.goldener-hirsch.example"},
                             {"receiptFooterText", "Vielen Dank für Ihren Besuch!\nWir freuen uns auf ein Wiedersehen."},
                             {"posAdminPin", "2468"},
                             {"heroImageUrl", "/api/pos/hero-image/image"}};
    d.heroImage = Json{{"heroImageUrl", "/api/pos/hero-image/image"}, {"headerResourceId", "/resource/hero-gastgarten"}};
}

void addCustomers(DemoData& d)
{
    // Covers private and business customers, with optional fields left out instead of null; the
    // last one has no contact person, mail or phone. The ids 1001 and 1002 are used by
    // addPreOrders. They share their numbers with staff ids, so only the full id tells the two
    // apart.
    d.customers = Json::array({
        Json{{"id", "/customer/1001"}, {"type", "private"}, {"title", "Mag."}, {"firstName", "Johanna"},
             {"lastName", "Huber"}, {"street", "Burggasse"}, {"houseNumber", "24/3"}, {"zip", "1070"},
             {"city", "Wien"}, {"country", "AT"}, {"email", "johanna.huber@example.com"},
             {"phone", "+43 660 1234567"}, {"isActive", true}},
        Json{{"id", "/customer/1002"}, {"type", "business"}, {"companyName", "Maier & Partner Ingenieure GmbH"},
             {"firstName", "Robert"}, {"lastName", "Maier"}, {"street", "Mariahilfer Straße"}, {"houseNumber", "88"},
             {"zip", "1060"}, {"city", "Wien"}, {"country", "AT"}, {"email", "office@maier-partner.example.com"},
             {"phone", "+43 1 596 12 00"}, {"vatId", "ATU87654321"}, {"notes", "Monatsrechnung"},
             {"isActive", true}},
        Json{{"id", "/customer/1003"}, {"type", "private"}, {"firstName", "Georg"}, {"lastName", "Schönberger"},
             {"street", "Herrengasse"}, {"houseNumber", "3"}, {"zip", "8010"}, {"city", "Graz"}, {"country", "AT"},
             {"email", "g.schoenberger@example.com"}, {"isActive", true}},
        Json{{"id", "/customer/1004"}, {"type", "business"}, {"companyName", "Kulturverein Neubau"},
             {"street", "Zollergasse"}, {"houseNumber", "15"}, {"zip", "1070"}, {"city", "Wien"}, {"country", "AT"},
             {"isActive", true}},
    });
}

// The tax is fixed at 10, the rate for food. An item with another rate has to be corrected after
// the call, as addPreOrders does for the drink. Sides default to an empty array, so the key is
// always present.
Json preOrderItem(const char* productKey, const char* name, int quantity, double price, Json sides = Json::array())
{
    return Json{{"productId", std::string("/product/") + productKey}, {"productName", name},
                {"quantity", quantity}, {"price", price}, {"tax", 10}, {"sides", std::move(sides)}};
}

void addPreOrders(DemoData& d, const QDateTime& now)
{
    // Takes minutes relative to now, negative for the past: at(35) is 2100 seconds ahead, and
    // at(-3 * 24 * 60) is 4320 minutes, or three days, ago.
    auto at = [&](qint64 minutes) { return iso(now.addSecs(minutes * 60)); };
    // Noon is meant in the local time of the machine, so the date is taken from local time before
    // a day is added. iso() then converts it: 12:00 at UTC+2 is written as 10:00Z.
    const QDateTime tomorrowNoon(now.toLocalTime().date().addDays(1), QTime(12, 0));
    Json drink = preOrderItem("mineral", "Mineralwasser prickelnd 0,33 l", 4, 3.50);
    drink["tax"] = 20;
    // The entries are spread over time and status: confirmed and due in 35 minutes, pending in
    // three hours, pending for tomorrow noon, and completed 22 hours ago. Seat and customer are
    // optional and left out where they do not apply. Prices are copies of those in addCatalogue
    // and do not follow a change there.
    d.preOrders = Json::array({
        Json{{"id", "/pre-order/5001"}, {"branchId", "/branch/wien"}, {"name", "Reservierung Leitner"},
             {"status", "confirmed"}, {"scheduledFor", at(35)}, {"createdAt", at(-3 * 24 * 60)},
             {"seatId", "/seat/wien-t4"}, {"notes", "Geburtstag – bitte eine Kerze zum Strudel"},
             {"items", Json::array({preOrderItem("schnitzel", "Wiener Schnitzel vom Kalb", 2, 22.90,
                                                 Json::array({Json{{"id", "/side/petersilerdaepfel"},
                                                                   {"name", "Petersilerdäpfel"}, {"price", 0}}})),
                                    preOrderItem("apfelstrudel", "Apfelstrudel", 2, 6.50)})}},
        Json{{"id", "/pre-order/5002"}, {"branchId", "/branch/wien"}, {"name", "Firmenessen Maier & Partner"},
             {"status", "pending"}, {"scheduledFor", at(3 * 60)}, {"createdAt", at(-24 * 60)},
             {"customerId", "/customer/1002"}, {"notes", "Rechnung an die Firma"},
             {"items", Json::array({preOrderItem("tafelspitz", "Tafelspitz mit Apfelkren", 4, 21.50), drink})}},
        Json{{"id", "/pre-order/5003"}, {"branchId", "/branch/wien"}, {"name", "Mittagstisch Huber"},
             {"status", "pending"}, {"scheduledFor", iso(tomorrowNoon)}, {"createdAt", at(-120)},
             {"seatId", "/seat/wien-g2"}, {"customerId", "/customer/1001"},
             {"items", Json::array({preOrderItem("gulasch", "Rindsgulasch", 1, 14.90),
                                    preOrderItem("frittatensuppe", "Frittatensuppe", 1, 4.90)})}},
        Json{{"id", "/pre-order/5004"}, {"branchId", "/branch/wien"}, {"name", "Stammtisch"},
             {"status", "completed"}, {"scheduledFor", at(-22 * 60)}, {"createdAt", at(-5 * 24 * 60)},
             {"seatId", "/seat/wien-t2"},
             {"items", Json::array({preOrderItem("schweinsbraten", "Schweinsbraten mit Knödel und Kraut", 6, 16.50)})}},
    });
}

Json paymentMethod(const char* key, const char* name, const char* icon)
{
    // All flags start as false and terminalProvider as null, so addPayments only has to switch on
    // what applies. A method left as it comes from here, such as "gutschein", is neither cash nor
    // card.
    return Json{{"id", std::string("/payment/") + key}, {"name", name}, {"isDefault", false}, {"isCash", false},
                {"isCard", false}, {"isDisabled", false}, {"isSumUp", false}, {"terminalProvider", nullptr},
                {"icon", icon}};
}

void addPayments(DemoData& d, const DemoOptions& o)
{
    // Icon texts the till knows: cash, card, wallet, receipt, contactless, ...
    Json bar = paymentMethod("bar", "Bar", "cash");
    // The only method marked as default. Whoever moves the flag to another method should clear it
    // here.
    bar["isDefault"] = true;
    bar["isCash"] = true;
    // Without a terminal the card is taken on a stand-alone device and booked by hand.
    Json bankomat = paymentMethod("bankomat", "Bankomat", "credit_card");
    bankomat["isCard"] = true;
    Json kreditkarte = paymentMethod("kreditkarte", "Kreditkarte", "credit_card");
    kreditkarte["isCard"] = true;
    // With a terminal host in the options both card methods are handed to the ZVT terminal; with
    // an empty host the provider stays null and the amount is booked by hand. This has to happen
    // before the methods are copied into d.paymentMethods below.
    if (!o.zvtHost.isEmpty()) {
        bankomat["terminalProvider"] = "zvt";
        kreditkarte["terminalProvider"] = "zvt";
    }
    Json sumup = paymentMethod("sumup", "SumUp", "contactless");
    sumup["isCard"] = true;
    sumup["isSumUp"] = true;
    // The method is listed but disabled, although d.sumUpSettings further down is active. The two
    // flags are separate.
    sumup["isDisabled"] = true;
    d.paymentMethods = Json::array({bar, bankomat, kreditkarte, paymentMethod("gutschein", "Gutscheinzahlung", "wallet"),
                                    paymentMethod("rechnung", "Auf Rechnung", "receipt"), sumup});

    // isActive depends on the same test of zvtHost as the terminalProvider of the card methods
    // above, so the settings and the methods switch on together.
    d.zvtSettings[""] = Json{{"isActive", !o.zvtHost.isEmpty()}, {"vendor", "generic"}, {"host", s(o.zvtHost)},
                             {"port", o.zvtPort}, {"currency", "EUR"}, {"mode", "zvt"}};
    // The vendor entries are present but inactive and have no host. Their port is fixed here and
    // does not follow options.zvtPort.
    d.zvtSettings["hobex"] = Json{{"isActive", false}, {"vendor", "hobex"}, {"host", ""}, {"port", 22000},
                                  {"currency", "EUR"}, {"mode", "zvt"}};
    d.zvtSettings["global-payments"] = Json{{"isActive", false}, {"vendor", "global-payments"}, {"host", ""},
                                            {"port", 22000}, {"currency", "EUR"}, {"mode", "zvt"}};
    // Viva and SumUp are switched on, so that the settings show their cards;
    // their payment software runs on phones only, never in this demo.
    d.vivaSettings = Json{{"isActive", true}, {"merchantId", "demo-merchant"}, {"terminalId", "VT-4711"},
                          {"sourceTerminalId", "1001"}, {"clientTransactionPrefix", "demo"}, {"currency", "EUR"},
                          {"mode", "demo"}, {"tapToPayEnabled", false}};
    d.sumUpSettings = Json{{"id", "/sumup/1"}, {"isActive", true}, {"merchantCode", "MDEMO01"}, {"isOAuthConnected", false}};
}

Json warehouseItem(const char* key, const char* name, const char* number, const char* barcode, double price,
                   double tax, double stock, const char* unit, const char* category, bool available = true)
{
    // Every item is assigned to Wien alone, so the Graz branch has no warehouse articles. The
    // barcode is text, not a number.
    return Json{{"id", std::string("/warehouse/") + key}, {"name", name}, {"articleNumber", number},
                {"barcode", barcode}, {"sellPrice", price}, {"sellTax", tax}, {"stock", stock}, {"unit", unit},
                {"posCategory", category}, {"available", available}, {"branchIds", Json::array({"/branch/wien"})}};
}

void addWarehouse(DemoData& d)
{
    // The shop category has an id of the "/category/" kind but is not among d.categories; it
    // exists only in this list. Items refer to it by that exact id.
    d.warehouseCategories = Json::array({Json{{"id", "/category/__shop__"}, {"name", "Hofladen"}},
                                         Json{{"id", "/warehouse-category/spirituosen"}, {"name", "Spirituosen"}}});
    // Stock and availability are set separately: the honey has stock 0 and is also passed false
    // for available. Setting a stock to 0 alone would leave an item available.
    d.warehouseItems = Json::array({
        warehouseItem("kernoel", "Steirisches Kürbiskernöl 250 ml", "HL-1001", "9001234500015", 9.90, 10, 24, "Stk",
                      "/category/__shop__"),
        warehouseItem("marmelade", "Marillenmarmelade hausgemacht 200 g", "HL-1002", "9001234500022", 5.90, 10, 15,
                      "Glas", "/category/__shop__"),
        warehouseItem("kaffee", "Hausröstung Kaffee 250 g", "HL-1003", "9001234500039", 7.90, 10, 12, "Pkg",
                      "/category/__shop__"),
        warehouseItem("honig", "Waldhonig 500 g", "HL-1004", "9001234500046", 8.50, 10, 0, "Glas",
                      "/category/__shop__", false),
        warehouseItem("zirbe", "Zirbenschnaps 0,5 l", "HL-2001", "9001234500053", 24.90, 20, 6, "Fl",
                      "/warehouse-category/spirituosen"),
    });
}

// --- carts open at start ---------------------------------------------------

Json cartLine(const char* productKey, const char* name, int quantity, double price, double tax,
              const QDateTime& addedAt, int printed, const char* staffId = nullptr)
{
    Json j{{"productId", std::string("/product/") + productKey}, {"productName", name}, {"quantity", quantity},
           {"price", price}, {"tax", tax}};
    // Counts how many of the quantity have already been printed. Lines with printed equal to
    // quantity have nothing open; the "radler" line, with 0 of 2, is still waiting.
    j["printedQuantity"] = printed;
    j["addedAt"] = iso(addedAt);
    // Without a staff id the key is left out, which is how a line ordered by the guests themselves
    // is made.
    if (staffId)
        j["addedByStaffId"] = staffId;
    return j;
}

// Puts five open tables into d.carts. Each cart names a seat, its branch and a member of staff by
// id, and these have to exist in what addBranches creates, with the staff belonging to the same
// branch.
void addCarts(DemoData& d, const QDateTime& now)
{
    // Counts backwards, unlike at() in addPreOrders: ago(20) is 20 minutes before now, with a
    // positive number.
    auto ago = [&](int minutes) { return now.addSecs(-60 * minutes); };
    Json strudel = cartLine("apfelstrudel", "Apfelstrudel", 2, 6.50, 10, ago(20), 2, "/staff/1002");
    strudel["sides"] = Json::array({Json{{"id", "/side/schlagobers"}, {"name", "Schlagobers"}, {"price", 0.90}}});
    Json radler = cartLine("radler", "Radler 0,5 l", 2, 4.70, 20, ago(4), 0);
    // Marks an order that the guests placed by QR code. To match, the line has no staff id and
    // nothing printed, and its cart for "/seat/wien-g3" has an empty staff field.
    radler["orderedViaQR"] = true;
    Json schweinsbraten = cartLine("schweinsbraten", "Schweinsbraten mit Knödel und Kraut", 1, 16.50, 10, ago(48), 1,
                                   "/staff/1001");
    schweinsbraten["notes"] = "ohne Kraut";
    // The order of the values in each entry is seat, branch, staff and lines. The ages of the
    // lines run from 4 to 75 minutes, so the tables look as if they had been opened at different
    // times.
    d.carts = {
        {"/seat/wien-t2", "/branch/wien", "/staff/1001",
         Json::array({cartLine("maerzen", "Märzen 0,5 l", 2, 4.90, 20, ago(52), 2, "/staff/1001"), schweinsbraten})},
        {"/seat/wien-t5", "/branch/wien", "/staff/1002",
         Json::array({cartLine("melange", "Wiener Melange", 2, 3.90, 20, ago(21), 2, "/staff/1002"), strudel})},
        {"/seat/wien-g3", "/branch/wien", "", Json::array({radler})},
        {"/seat/wien-b2", "/branch/wien", "/staff/1004",
         Json::array({cartLine("zwickl", "Zwickl 0,5 l", 1, 5.20, 20, ago(75), 1, "/staff/1004")})},
        {"/seat/graz-t1", "/branch/graz", "/staff/2001",
         Json::array({cartLine("veltliner", "Grüner Veltliner 1/8", 2, 3.80, 20, ago(33), 2, "/staff/2001")})},
    };
}

}  // namespace

// Creates a fresh DemoData on each call. All parts receive the same now, so ages of carts and
// dates of pre-orders are measured from one instant. The options affect only the printers and the
// ZVT terminal data.
DemoData demoSeed(const QDateTime& now, const DemoOptions& options)
{
    DemoData d;
    addAccounts(d);
    addBranches(d, options);
    addCatalogue(d);
    addCompany(d);
    addCustomers(d);
    addPreOrders(d, now);
    addPayments(d, options);
    addWarehouse(d);
    addCarts(d, now);
    // The two map seeds come last, when d already holds the branches, seats and carts. Keep them
    // after those steps if the order above is changed.
    addTableMapSeed(d, now);
    addMapListsSeed(d, now);
    return d;
}

}  // namespace vpos::demo
