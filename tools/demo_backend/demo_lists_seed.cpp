// The table map's lists in the demo restaurant: a customer and a special
// booking with open carts, pre-orders of every status and of several days
// (one overdue, one with many items), the
// trade-fair stand that only books special bookings (its till lands on the
// kiosk landing), and table T8 of Wien with a booking log of every kind of
// entry: an earlier guest who paid, the cart that came over from T4, kitchen
// sends, a removal and a change of quantity.
#include "demo_state.h"

namespace vpos::demo {

namespace {

std::string iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

Json line(const char* productKey, const char* name, int quantity, double price, double tax, const QDateTime& addedAt,
          int printed, const char* staffId)
{
    return Json{{"productId", std::string("/product/") + productKey}, {"productName", name}, {"quantity", quantity},
                {"price", price}, {"tax", tax}, {"printedQuantity", printed}, {"addedAt", iso(addedAt)},
                {"addedByStaffId", staffId}};
}

Json preOrderItem(const char* productKey, const char* name, int quantity, double price, double tax = 10)
{
    return Json{{"productId", std::string("/product/") + productKey}, {"productName", name},
                {"quantity", quantity}, {"price", price}, {"tax", tax}, {"sides", Json::array()}};
}

Json preOrder(const char* key, const char* name, const char* status, const QDateTime& due, const QDateTime& created, Json items)
{
    return Json{{"id", std::string("/pre-order/") + key}, {"branchId", "/branch/wien"}, {"name", name},
                {"status", status}, {"scheduledFor", iso(due)}, {"createdAt", iso(created)}, {"items", std::move(items)}};
}

// The trade-fair stand: staff, till settings and nothing but special bookings.
void addFairStand(DemoData& d)
{
    const std::string branch = "/branch/messe";
    Json stand{{"id", branch}, {"name", "Goldener Hirsch – Messestand"}, {"address", "Messeplatz 1"}, {"zip", "1020"},
               {"city", "Wien"}, {"isDefault", false}, {"isStorage", false}, {"isKioskMode", false},
               {"phone", "+43 1 523 45 68"}, {"uid", "ATU12345678"}, {"vatNo", "ATU12345678"}};
    if (!d.branches.empty() && d.branches.front().contains("printer"))
        stand["printer"] = d.branches.front().at("printer");
    d.branches.push_back(stand);
    d.staff[branch] = Json::array({Json{{"id", "/staff/3001"}, {"firstName", "Verena"}, {"lastName", "Aigner"},
                                        {"emailAddress", "verena.aigner@goldener-hirsch.example"}, {"posPin", "3690"}}});
    d.sections.push_back(Json{{"id", "/section/messe-special-bookings"}, {"name", "Sonderbuchungen"}, {"shortcut", "SB"},
                              {"branch", branch}, {"active", true}});
    const std::pair<const char*, const char*> kinds[] = {{"eigenverbrauch", "Eigenverbrauch"}, {"personal", "Personalessen"},
                                                         {"bruch", "Bruch/Schwund"}, {"probe", "Verkostung am Stand"},
                                                         {"geschenk", "Marketing / Gäste des Hauses"},
                                                         {"deposit-return", "Pfandretoure"}};
    int position = 1;
    for (const auto& [kind, name] : kinds)
        d.seats.push_back(Json{{"id", std::string("/seat/special-") + kind + "-messe"}, {"name", name}, {"active", true},
                               {"section", "/section/messe-special-bookings"}, {"position", position++}});
    Json settings = d.posSettings.at("/branch/graz");
    settings["id"] = "/pos-settings/messe";
    settings["branchId"] = branch;
    d.posSettings[branch] = settings;
    // Its own account: the stand's till signs in with it and lands on the kiosk landing.
    d.accounts.push_back({QStringLiteral("messe"), QStringLiteral("messe1234"),
                          Json{{"id", "/user/messe"}, {"email", "messe@goldener-hirsch.example"}, {"firstName", "Verena"},
                               {"lastName", "Aigner"}, {"role", "staff"},
                               {"branches", Json::array({Json{{"id", branch}, {"name", "Goldener Hirsch – Messestand"}}})}}});
}

}  // namespace

void addMapListsSeed(DemoData& d, const QDateTime& now)
{
    auto ago = [&](int minutes) { return now.addSecs(-60 * minutes); };
    auto in = [&](int minutes) { return now.addSecs(60 * minutes); };

    // A tasting booked on the special seat.
    d.carts.push_back({"/seat/special-probe-wien", "/branch/wien", "/staff/1001",
                       Json::array({line("veltliner", "Grüner Veltliner 1/8", 3, 3.80, 20, ago(14), 3, "/staff/1001"),
                                    line("zwickl", "Zwickl 0,5 l", 2, 5.20, 20, ago(14), 2, "/staff/1001"),
                                    line("apfelstrudel", "Apfelstrudel", 1, 6.50, 10, ago(5), 0, "/staff/1001")})});
    // T8: the cart that came over from T4 (its history is written in seedBookingHistory).
    d.carts.push_back({"/seat/wien-t8", "/branch/wien", "/staff/1002",
                       Json::array({line("schnitzel", "Wiener Schnitzel vom Kalb", 2, 22.90, 10, ago(70), 2, "/staff/1002"),
                                    line("maerzen", "Märzen 0,5 l", 3, 4.90, 20, ago(40), 3, "/staff/1002"),
                                    line("apfelstrudel", "Apfelstrudel", 1, 6.50, 10, ago(8), 0, "/staff/1002")})});

    // Pre-orders beside the four of the base seed: overdue and ready, due in a
    // few minutes, in three days with many items, cancelled yesterday.
    const QDateTime yesterday(now.toLocalTime().date().addDays(-1), QTime(19, 30));
    const QDateTime inThreeDays(now.toLocalTime().date().addDays(3), QTime(18, 0));
    Json overdue = preOrder("5005", "Abholung Berger", "ready", ago(20), ago(300),
                            Json::array({preOrderItem("schnitzel", "Wiener Schnitzel vom Kalb", 1, 22.90),
                                         preOrderItem("apfelstrudel", "Apfelstrudel", 1, 6.50)}));
    overdue["seatId"] = "/seat/wien-t7";
    overdue["notes"] = "Gast wartet an der Bar";
    Json soon = preOrder("5006", "Mittagsmenü Huber", "in-preparation", in(10), ago(600),
                         Json::array({preOrderItem("frittatensuppe", "Frittatensuppe", 2, 4.90),
                                      preOrderItem("gulasch", "Rindsgulasch", 2, 14.90)}));
    soon["customerId"] = "/customer/1001";
    Json group = preOrder("5007", "Weihnachtsfeier Kulturverein", "confirmed", inThreeDays, ago(2 * 24 * 60),
                          Json::array({preOrderItem("frittatensuppe", "Frittatensuppe", 12, 4.90),
                                       preOrderItem("schnitzel", "Wiener Schnitzel vom Kalb", 6, 22.90),
                                       preOrderItem("schweinsbraten", "Schweinsbraten mit Knödel und Kraut", 4, 16.50),
                                       preOrderItem("gulasch", "Rindsgulasch", 2, 14.90),
                                       preOrderItem("apfelstrudel", "Apfelstrudel", 12, 6.50),
                                       preOrderItem("melange", "Wiener Melange", 8, 3.90, 20),
                                       preOrderItem("maerzen", "Märzen 0,5 l", 10, 4.90, 20)}));
    group["customerId"] = "/customer/1004";
    group["seatId"] = "/seat/wien-g4";
    group["notes"] = "Lange Tafel im Gastgarten, zwei vegetarische Menüs";
    Json cancelled = preOrder("5008", "Tisch für Familie Wimmer", "cancelled", yesterday, ago(3 * 24 * 60),
                              Json::array({preOrderItem("tafelspitz", "Tafelspitz mit Apfelkren", 4, 21.50)}));
    cancelled["seatId"] = "/seat/wien-t5";
    for (Json* p : {&overdue, &soon, &group, &cancelled})
        d.preOrders.push_back(*p);

    addFairStand(d);
}

void DemoBackend::State::seedBookingHistory()
{
    State& state = *this;
    const QDateTime now = state.now();
    // A regular eating at the bar: the customer's seat has an open cart.
    state.carts.addCart(QStringLiteral("/seat/customer-1003"), QStringLiteral("/branch/wien"),
                        Json::array({line("tafelspitz", "Tafelspitz mit Apfelkren", 2, 21.50, 10, now.addSecs(-25 * 60), 2,
                                          "/staff/1002"),
                                     line("mineral", "Mineralwasser prickelnd 0,33 l", 3, 3.50, 20, now.addSecs(-25 * 60), 3,
                                          "/staff/1002")}));

    auto at = [&](int minutesAgo) { return isoTime(now.addSecs(-60 * minutesAgo)); };
    auto stamp = [](Json& entry, const std::string& time) { entry["timestamp"] = time; };
    const std::optional<Json> open = state.carts.openCartOfSeat(QStringLiteral("/seat/wien-t8"));
    if (!open)
        return;
    Json& log = state.bookingLog;
    // The open cart was opened at T4 and moved to T8 fifty minutes ago: what
    // the seed logged for it before then happened at T4.
    const std::string movedAt = at(50);
    for (Json& entry : log)
        if (entry.value("cartId", "") == open->value("id", "") && entry.value("timestamp", "") < movedAt)
            entry["seatId"] = "/seat/wien-t4";

    // Earlier today a guest at T8 ate and paid.
    Json earlier = state.carts.addCart(QStringLiteral("/seat/wien-t8"), QStringLiteral("/branch/wien"), Json::array(),
                                       QStringLiteral("completed"));
    earlier["staffId"] = "/staff/1005";
    const Json paidItems = Json::array({Json{{"productId", "/product/melange"}, {"productName", "Wiener Melange"},
                                             {"quantity", 2}, {"price", 3.90}},
                                        Json{{"productId", "/product/apfelstrudel"}, {"productName", "Apfelstrudel"},
                                             {"quantity", 2}, {"price", 6.50}}});
    stamp(state.logEntry(earlier, "cart-created", Json::array()), at(240));
    stamp(state.logEntry(earlier, "item-added", paidItems), at(239));
    stamp(state.logEntry(earlier, "item-sent-to-kitchen", paidItems,
                         Json{{"printedToKitchen", true}, {"printedToBar", true}}), at(238));
    stamp(state.logEntry(earlier, "cart-paid", paidItems), at(190));

    // The move from T4, a beer more, a soup typed in and taken out again.
    const Json moved = Json::array({Json{{"productId", "/product/schnitzel"}, {"productName", "Wiener Schnitzel vom Kalb"},
                                         {"quantity", 2}, {"price", 22.90}, {"notes", "ohne Preiselbeeren"}}});
    const Json metadata{{"fromSeatId", "/seat/wien-t4"}, {"toSeatId", "/seat/wien-t8"}};
    Json out = *open;
    out["seatId"] = "/seat/wien-t4";
    stamp(state.logEntry(out, "cart-transferred-out", moved, metadata, QStringLiteral("/staff/1002")), movedAt);
    stamp(state.logEntry(*open, "cart-transferred", moved, metadata, QStringLiteral("/staff/1002")), movedAt);
    const Json beer = Json::array({Json{{"productId", "/product/maerzen"}, {"productName", "Märzen 0,5 l"},
                                        {"quantity", 3}, {"price", 4.90}}});
    stamp(state.logEntry(*open, "item-quantity-changed", beer, Json{{"previousQuantity", 2}, {"newQuantity", 3}}), at(39));
    const Json soup = Json::array({Json{{"productId", "/product/frittatensuppe"}, {"productName", "Frittatensuppe"},
                                        {"quantity", 1}, {"price", 4.90}}});
    stamp(state.logEntry(*open, "item-added", soup), at(30));
    stamp(state.logEntry(*open, "item-removed", soup), at(28));

    // The log is read newest first: keep it in the order of its time stamps.
    std::stable_sort(log.begin(), log.end(), [](const Json& a, const Json& b) {
        return a.value("timestamp", "") < b.value("timestamp", "");
    });
}

}  // namespace vpos::demo
