/*
 * Generates two JSON texts, the table map of a branch and a product catalogue, from counters
 * rather than stored data. For the map, shapeFor turns the seat count into numbers of sections,
 * room groups, tables and carts, and the loops derive ids, names and states from their indexes by
 * modulo, so the same arguments give the same data. The parts refer to each other by id strings
 * alone: a table names its section, a cart its table, a cart line its product. The number ranges
 * on both sides therefore have to stay in step.
 */
#include "bench_answers.h"

#include "core/json/json_writer.h"

#include <algorithm>
#include <string>

namespace vpos::bench {

namespace {

std::string iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }
std::string num(int n) { return std::to_string(n); }

constexpr int kSectionsPerGroup = 9;
constexpr int kTablesPerSection = 10;
// Must equal the seats that busyMapAnswer adds beside the tables: 7 special, 13 customers and 10
// pre-orders. shapeFor subtracts it, so that 400 seats in all leave 370 tables.
constexpr int kPseudoSeats = 30;  // special bookings, customers and pre-orders
constexpr int kStaff = 20;

// The branch's shape for a number of seats: table sections of ten tables,
// nine to a room group, the last section without one; three open carts in
// four tables (300 at 400 seats).
struct Shape {
    int tableSections;
    int roomGroups;
    int tables;
    int openCarts;
};

// Integer division drops remainders: 400 and 409 seats both give 37 sections and 370 tables. Small
// sizes still get two sections, one with a room group and one without. Room groups are rounded up
// over all sections but the last: (36 + 8) / 9 = 4.
Shape shapeFor(int seats)
{
    Shape s{};
    s.tableSections = std::max(2, (seats - kPseudoSeats) / kTablesPerSection);
    s.roomGroups = (s.tableSections - 1 + kSectionsPerGroup - 1) / kSectionsPerGroup;
    s.tables = s.tableSections * kTablesPerSection;
    // Multiplies first, because 300 / 370 on its own is 0 in integers.
    s.openCarts = s.tables * 300 / 370;
    return s;
}

// A negative group leaves both room-group keys out. Groups count from 0 in the id and from 1 in
// the name: group 0 is "/room-group/0" and "Etage 1".
json::Object section(const std::string& id, const std::string& name, int group)
{
    json::Object s = json::object();
    s["id"] = id;
    s["name"] = name;
    s["shortcut"] = name.substr(0, 2);
    s["branch"] = "/branch/gross";
    s["active"] = true;
    if (group >= 0) {
        s["roomGroup"] = "/room-group/" + num(group);
        s["roomGroupName"] = "Etage " + num(group + 1);
    }
    return s;
}

// t counts from 0, the id and name from 1: t = 123 is "T124" in section 12 at position 3, with x =
// 5.4 and, as 12 % 9 = 3, y = 4.8. The carts build their seatId with the same t + 1.
json::Object table(int t)
{
    const int sectionIndex = t / kTablesPerSection;
    const int inSection = t % kTablesPerSection;
    // Each room group's ninety tables stand in nine rows of ten; the tables
    // without a room group in one row of their own.
    const int row = sectionIndex % kSectionsPerGroup;
    json::Object seat = json::object();
    seat["id"] = "/seat/tisch-" + num(t + 1);
    seat["name"] = "T" + num(t + 1);
    seat["active"] = t % 97 != 5;
    seat["section"] = "/section/" + num(sectionIndex);
    seat["position"] = inSection;
    seat["x"] = 1.8 * inSection;
    seat["y"] = 1.6 * row;
    switch (t % 4) {
    case 0: seat["shape"] = "circle"; break;
    case 1:
        seat["shape"] = "rectangle";
        seat["width"] = 1.2;
        seat["height"] = 0.8;
        break;
    case 2: seat["shape"] = "square"; seat["size"] = "small"; break;
    default:
        seat["shape"] = "rectangle";
        seat["rotation"] = 45;
        seat["size"] = "small";
        break;
    }
    return seat;
}

json::Object cartLine(int cart, int line, const QDateTime& addedAt)
{
    json::Object o = json::object();
    o["productId"] = "/product/" + num((cart * 31 + line) % 3000);
    o["productName"] = "Wiener Schnitzel " + num(line);
    o["quantity"] = 1 + line % 3;
    o["price"] = 12.9 + line;
    o["tax"] = line % 2 ? 20 : 10;
    if (line == 1)
        o["notes"] = "bitte ohne Zwiebel";
    json::Object side = json::object();
    side["id"] = "/side/" + num(line);
    side["name"] = "Pommes frites";
    side["price"] = 0.5;
    o["sides"] = json::array();
    o["sides"].push_back(side);
    o["printedQuantity"] = line % 2;
    o["addedAt"] = iso(addedAt);
    o["addedByStaffId"] = "/staff/" + num(cart % kStaff);
    return o;
}

}  // namespace

QByteArray busyMapAnswer(const QDateTime& now, int variant, int seats)
{
    const Shape shape = shapeFor(seats);
    const int tableSections = shape.tableSections;
    json::Object map = json::object();
    json::Object branch = json::object();
    branch["id"] = "/branch/gross";
    branch["name"] = "Großes Haus";
    branch["address"] = "Ringstraße 1";
    branch["zip"] = "1010";
    branch["city"] = "Wien";
    branch["isDefault"] = true;
    branch["isStorage"] = false;
    branch["isKioskMode"] = false;
    map["branch"] = branch;

    map["sections"] = json::array();
    // Sections 0 to 8 go to room group 0, 9 to 17 to group 1, and so on. The loop stops one short
    // because the last table section follows without a group.
    for (int s = 0; s < tableSections - 1; ++s)
        map["sections"].push_back(section("/section/" + num(s), "Bereich " + num(s + 1), s / kSectionsPerGroup));
    map["sections"].push_back(section("/section/" + num(tableSections - 1), "Terrasse", -1));
    map["sections"].push_back(section("/section/gross-pre-orders-bookings", "Vorbestellungen", -1));
    map["sections"].push_back(section("/section/gross-customers-bookings", "Kunden", -1));
    map["sections"].push_back(section("/section/gross-special-bookings", "Sonderbuchungen", -1));

    map["seats"] = json::array();
    const int tables = shape.tables;
    for (int t = 0; t < tables; ++t)
        map["seats"].push_back(table(t));
    const char* kinds[] = {"eigenverbrauch", "personal", "bruch", "probe", "geschenk", "deposit-return", "voucher"};
    for (const char* kind : kinds) {
        json::Object seat = json::object();
        seat["id"] = std::string("/seat/special-") + kind + "-gross";
        seat["name"] = kind;
        seat["active"] = true;
        seat["section"] = "/section/gross-special-bookings";
        map["seats"].push_back(seat);
    }
    for (int c = 0; c < 13; ++c) {
        json::Object seat = json::object();
        seat["id"] = "/seat/customer-" + num(1000 + c);
        seat["name"] = "Kunde " + num(c + 1);
        seat["active"] = true;
        seat["section"] = "/section/gross-customers-bookings";
        map["seats"].push_back(seat);
    }
    for (int p = 0; p < 10; ++p) {
        json::Object seat = json::object();
        seat["id"] = "/seat/pre-order-" + num(5000 + p);
        seat["name"] = "Vorbestellung " + num(p + 1);
        seat["active"] = true;
        seat["section"] = "/section/gross-pre-orders-bookings";
        seat["preOrderId"] = "/pre-order/" + num(5000 + p);
        seat["preOrderStatus"] = "pending";
        // Twenty minutes apart: p = 0 lies 30 minutes back, p = 1 ten minutes back and p = 9 is
        // 150 minutes ahead, so two are past their time.
        seat["preOrderScheduledFor"] = iso(now.addSecs(60 * (20 * p - 30)));
        seat["preOrderItemCount"] = 3;
        map["seats"].push_back(seat);
    }

    map["carts"] = json::array();
    for (int c = 0; c < shape.openCarts; ++c) {
        // Spread over the tables so that most sections have free and taken ones.
        const int t = (c * 7) % tables;
        const int ageMinutes = (c * 37) % 150;
        json::Object cart = json::object();
        cart["id"] = "/cart/" + num(100000 + c);
        cart["seatId"] = "/seat/tisch-" + num(t + 1);
        cart["items"] = json::array();
        // Variant 0 gives each cart four lines. A higher one adds a fifth line to every fifth
        // cart: variant 1 to carts 4, 9, 14 and so on, variant 2 to carts 3, 8, 13. Variant 6
        // picks the same carts as variant 1.
        const int lines = 4 + ((c + variant) % 5 == 0 && variant > 0 ? 1 : 0);
        for (int l = 0; l < lines; ++l)
            cart["items"].push_back(cartLine(c, l, now.addSecs(-60 * (ageMinutes + 5 * (3 - l)))));
        // Keeps the times in order. Cart 5 has an age of 185 % 150 = 35 minutes: created 55
        // minutes ago, its lines added 50, 45, 40 and 35 minutes ago, and updated with the last of
        // them.
        cart["createdAt"] = iso(now.addSecs(-60 * (ageMinutes + 20)));
        cart["updatedAt"] = iso(now.addSecs(-60 * ageMinutes));
        cart["status"] = c % 11 == 0 ? "checkout" : "active";
        cart["staffId"] = "/staff/" + num(c % kStaff);
        cart["branchId"] = "/branch/gross";
        map["carts"].push_back(cart);
    }

    map["staff"] = json::array();
    const char* first[] = {"Anna", "Bernd", "Clara", "David", "Eva"};
    const char* last[] = {"Huber", "Gruber", "Wagner", "Bauer"};
    for (int s = 0; s < kStaff; ++s) {
        json::Object staff = json::object();
        staff["id"] = "/staff/" + num(s);
        // 5 and 4 share no factor, so the 20 members get 20 different full names.
        staff["firstName"] = first[s % 5];
        staff["lastName"] = last[s % 4];
        staff["emailAddress"] = "personal" + num(s) + "@gross.at";
        map["staff"].push_back(staff);
    }

    map["floorPlanLines"] = json::array();
    for (int g = 0; g < shape.roomGroups; ++g) {
        for (int l = 0; l < 10; ++l) {
            json::Object line = json::object();
            line["id"] = "/line/" + num(g * 10 + l);
            line["roomGroup"] = "/room-group/" + num(g);
            // The first four lines are vertical at x = -1 or 17, outside the tables, whose x runs
            // from 0 to 16.2. The other six are pieces one unit long at y = 13.5, below the last
            // row at 12.8.
            const bool wall = l < 4;
            line["startX"] = wall ? (l % 2 ? 17.0 : -1.0) : -1.0 + 2 * l;
            line["startY"] = wall ? -1.0 : 13.5;
            line["endX"] = wall ? (l % 2 ? 17.0 : -1.0) : 0.0 + 2 * l;
            line["endY"] = wall ? 14.0 : 13.5;
            if (l % 3 == 0)
                line["color"] = "#8D6E63";
            if (l % 2 == 0)
                line["thickness"] = 5;
            map["floorPlanLines"].push_back(line);
        }
    }
    return json::dump(map);
}

// Only the products grow with the argument; 0 leaves their list empty. The counts 60 and 300
// return as moduli in the references, so a change to either has to be made in both places.
QByteArray largeCatalogueAnswer(int products)
{
    json::Object catalog = json::object();
    catalog["categories"] = json::array();
    for (int c = 0; c < 60; ++c) {
        json::Object category = json::object();
        category["id"] = "/category/" + num(c);
        category["name"] = "Kategorie " + num(c);
        category["icon"] = "🍽";
        category["color"] = "#FF9800";
        category["position"] = c;
        category["isActive"] = true;
        catalog["categories"].push_back(category);
    }
    catalog["products"] = json::array();
    for (int p = 0; p < products; ++p) {
        json::Object product = json::object();
        product["id"] = "/product/" + num(p);
        product["name"] = "Produkt mit einem längeren Namen " + num(p);
        product["shortLabel"] = "P" + num(p);
        product["color"] = "#2196F3";
        product["price"] = 3.5 + p % 20;
        product["tax"] = p % 2 ? 10 : 20;
        product["category"] = "/category/" + num(p % 60);
        product["isDepositArticle"] = false;
        product["isActive"] = true;
        if (p % 3 == 0) {
            product["sides"] = json::array();
            for (int s = 0; s < 4; ++s)
                product["sides"].push_back("/side/" + num((p + s) % 300));
            product["sideGroups"] = json::array();
            for (int g = 0; g < 2; ++g) {
                json::Object group = json::object();
                group["id"] = "/side-group/" + num(g);
                group["name"] = g ? "Saucen" : "Beilagen";
                // Group 0 demands exactly one choice, group 1 accepts from none to 99. Both offer
                // the product's own four sides, while their ids repeat from product to product.
                group["required"] = g == 0;
                group["minSelect"] = g == 0 ? 1 : 0;
                group["maxSelect"] = g == 0 ? 1 : 99;
                group["freeQuantity"] = 1;
                group["pricePerExtra"] = 0.5;
                group["sides"] = product["sides"];
                group["position"] = g;
                product["sideGroups"].push_back(group);
            }
        }
        product["image"] = "/uploads/products/" + num(p) + ".jpg";
        product["description"] = "Eine Beschreibung des Produkts für die Karte.";
        product["isPriceFlexible"] = false;
        catalog["products"].push_back(product);
    }
    catalog["metaCategories"] = json::array();
    for (int m = 0; m < 8; ++m) {
        json::Object meta = json::object();
        meta["id"] = "/meta-category/" + num(m);
        meta["name"] = "Gruppe " + num(m);
        meta["categoryIds"] = json::array();
        // Deals each category to one meta category in steps of 8: m = 0 gets 0, 8 and so on to 56,
        // eight in all, and m = 4 gets 4 to 52, seven.
        for (int c = m; c < 60; c += 8)
            meta["categoryIds"].push_back("/category/" + num(c));
        meta["position"] = m;
        catalog["metaCategories"].push_back(meta);
    }
    catalog["sides"] = json::array();
    for (int s = 0; s < 300; ++s) {
        json::Object item = json::object();
        item["id"] = "/side/" + num(s);
        item["name"] = "Beilage " + num(s);
        item["price"] = 0.5 * (s % 5);
        item["tax"] = 10;
        item["groupName"] = "Beilagen";
        if (s % 10 == 0) {
            item["subOptions"] = json::array();
            for (int o = 0; o < 3; ++o) {
                json::Object option = json::object();
                option["id"] = "/side-option/" + num(o);
                option["name"] = "Variante " + num(o);
                option["priceModifier"] = 0.2 * o;
                item["subOptions"].push_back(option);
            }
            item["subOptionsSelectMode"] = "single";
        }
        catalog["sides"].push_back(item);
    }
    return json::dump(catalog);
}

}  // namespace vpos::bench
