// The demo restaurant's table map as a waiter meets it in the middle of
// service: tables taken a few minutes, half an hour and well over an hour ago
// in both of Wien's rooms (so the map shows every age colour and the staff
// badges), one table already at checkout, and square tables in the garden's
// floor plan beside the round, long and turned ones.
#include "demo_data.h"

#include <algorithm>

namespace vpos::demo {

namespace {

std::string iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

Json line(const char* productKey, const char* name, int quantity, double price, double tax, const QDateTime& addedAt,
          const char* staffId)
{
    return Json{{"productId", std::string("/product/") + productKey},
                {"productName", name},
                {"quantity", quantity},
                {"price", price},
                {"tax", tax},
                {"printedQuantity", quantity},
                {"addedAt", iso(addedAt)},
                {"addedByStaffId", staffId}};
}

Json squareTable(const char* key, const char* name, double x, double y, const char* size, double rotation)
{
    Json seat{{"id", std::string("/seat/wien-") + key}, {"name", name}, {"active", true},
              {"section", "/section/wien-gastgarten"}, {"x", x}, {"y", y}, {"shape", "square"}};
    if (size)
        seat["size"] = size;
    if (rotation != 0)
        seat["rotation"] = rotation;
    return seat;
}

}  // namespace

void addTableMapSeed(DemoData& d, const QDateTime& now)
{
    auto ago = [&](int minutes) { return now.addSecs(-60 * minutes); };

    // Square tables between the garden's rows: one upright, one small and turned.
    int position = 0;
    for (const Json& seat : d.seats)
        if (seat.value("section", "") == "/section/wien-gastgarten")
            position = std::max(position, seat.value("position", 0));
    Json g9 = squareTable("g9", "G9", 1.5, 1.25, nullptr, 0);
    g9["position"] = ++position;
    Json g10 = squareTable("g10", "G10", 4.5, 1.25, "small", 45);
    g10["position"] = ++position;
    d.seats.push_back(g9);
    d.seats.push_back(g10);

    // Garden: a table well over an hour, one at checkout after 38 minutes.
    d.carts.push_back({"/seat/wien-g1", "/branch/wien", "/staff/1003",
                       Json::array({line("maerzen", "Märzen 0,5 l", 4, 4.90, 20, ago(97), "/staff/1003"),
                                    line("gulasch", "Rindsgulasch", 2, 14.90, 10, ago(88), "/staff/1003")})});
    d.carts.push_back({"/seat/wien-g5", "/branch/wien", "/staff/1005",
                       Json::array({line("spritzer", "Weißer Spritzer 1/4", 3, 3.60, 20, ago(38), "/staff/1005")}),
                       QStringLiteral("checkout")});
    d.carts.push_back({"/seat/wien-g9", "/branch/wien", "/staff/1002",
                       Json::array({line("melange", "Wiener Melange", 1, 3.90, 20, ago(12), "/staff/1002")})});
    // Parlour and bar: a fresh table and the standing table at forty minutes.
    d.carts.push_back({"/seat/wien-t6", "/branch/wien", "/staff/1001",
                       Json::array({line("frittatensuppe", "Frittatensuppe", 2, 4.90, 10, ago(9), "/staff/1001")})});
    d.carts.push_back({"/seat/wien-b5", "/branch/wien", "/staff/1004",
                       Json::array({line("zwickl", "Zwickl 0,5 l", 3, 5.20, 20, ago(41), "/staff/1004")})});
    // Graz: a long evening at table 4 and a fresh one at the bar.
    d.carts.push_back({"/seat/graz-t4", "/branch/graz", "/staff/2002",
                       Json::array({line("tafelspitz", "Tafelspitz mit Apfelkren", 2, 21.50, 10, ago(130), "/staff/2002")})});
    d.carts.push_back({"/seat/graz-b1", "/branch/graz", "/staff/2001",
                       Json::array({line("radler", "Radler 0,5 l", 1, 4.70, 20, ago(6), "/staff/2001")})});
}

}  // namespace vpos::demo
