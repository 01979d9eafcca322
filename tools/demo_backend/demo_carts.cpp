// The seats' carts (the kit's cart store behind the demo's seat check), seat
// presence, moves, the booking log that every change writes, and loading a
// pre-order into the cart of its table.
#include "demo_state.h"

#include <QStringList>

#include <map>
#include <set>

namespace vpos::demo {

namespace {

// Lines of the same product, price, notes and sides count as one position.
std::string positionKey(const Json& line)
{
    // The ids are sorted so that the order in which sides were chosen makes no difference: product
    // p1 at 9.5 with notes "ohne Salz" and sides s2 and s1 gives "p1|9.5|ohne Salz|s1,s2". The
    // price goes in as its JSON text.
    QStringList sideIds;
    for (const Json& side : line.value("sides", Json::array()))
        sideIds << text(side, "id");
    sideIds.sort();
    return line.value("productId", "") + '|' + line.value("price", Json(0)).dump() + '|' +
           s(text(line, "notes")) + '|' + s(sideIds.join(QLatin1Char(',')));
}

// An item of a booking-log entry.
Json logItem(const Json& line, int quantity)
{
    // The quantity is passed in, not read from the line, because callers also log merged positions
    // and differences. Sides and notes appear in the entry only when there are any.
    Json item{{"productId", line.value("productId", "")},
              {"productName", line.value("productName", "")},
              {"quantity", quantity},
              {"price", line.value("price", Json(0.0))}};
    Json sides = Json::array();
    for (const Json& side : line.value("sides", Json::array()))
        sides.push_back(Json{{"id", side.value("id", "")}, {"name", side.value("name", "")},
                             {"price", side.value("price", Json(0.0))}});
    if (!sides.empty())
        item["sides"] = sides;
    if (const QString notes = text(line, "notes"); !notes.isEmpty())
        item["notes"] = s(notes);
    return item;
}

Json logItems(const Json& lines)
{
    Json items = Json::array();
    for (const Json& line : lines)
        items.push_back(logItem(line, intOf(line, "quantity")));
    return items;
}

// The answer's body of a handler, for the ids it carries.
Json bodyOf(const Response& answer)
{
    // Parses without exceptions: a body that isn't JSON gives a discarded value, on which a later
    // at() or value() throws.
    return Json::parse(answer.body.constData(), answer.body.constData() + answer.body.size(), nullptr, false);
}

}  // namespace

// Appends one entry and returns it in place, so that seeding can overwrite its timestamp; use the
// reference before another entry is appended. An empty staffId falls back to the one on the cart.
Json& DemoBackend::State::logEntry(const Json& cart, const char* action, Json items, Json metadata, QString staffId)
{
    if (staffId.isEmpty())
        staffId = text(cart, "staffId");
    // The name is looked up by id first, and the cart's own staffName serves when that yields
    // none. Both are read with text(), which takes null as empty, where value() with a text
    // default would throw on null.
    QString name = staffName(staffId);
    if (name.isEmpty())
        name = text(cart, "staffName");
    Json entry{{"id", "/bonier/" + std::to_string(nextLogEntry++)},
               {"cartId", cart.value("id", "")},
               {"seatId", cart.value("seatId", "")},
               {"timestamp", isoTime(now())},
               {"staffId", s(staffId)},
               {"staffName", s(name)},
               {"action", action},
               {"items", std::move(items)}};
    if (!metadata.is_null())
        entry["metadata"] = std::move(metadata);
    bookingLog.push_back(std::move(entry));
    return bookingLog.back();
}

// Compares two states of a cart by position and writes an entry for each position added, removed
// or changed in quantity, then one common entry for everything newly sent to kitchen or bar. It
// compares sums, not lines, so splitting a line of 2 into two lines of 1 leaves no trace in the
// log.
void DemoBackend::State::logSave(const Json& before, const Json& after)
{
    struct Position {
        Json line;
        int quantity = 0;
        int printed = 0;
    };
    auto positions = [](const Json& cart, std::vector<std::string>& order) {
        std::map<std::string, Position> out;
        for (const Json& line : cart.value("items", Json::array())) {
            const std::string key = positionKey(line);
            // The first line of a position stands for it in the log; further lines just add their
            // quantities.
            auto [it, added] = out.try_emplace(key);
            if (added) {
                it->second.line = line;
                order.push_back(key);
            }
            it->second.quantity += intOf(line, "quantity");
            it->second.printed += intOf(line, "printedQuantity");
        }
        return out;
    };
    // Both calls append to this one list, so entries follow the old cart's lines and then the new
    // ones, while the maps would sort by key. A key present in both carts occurs twice, and the
    // set "seen" drops the repeat.
    std::vector<std::string> order;
    const auto old = positions(before, order);
    const auto current = positions(after, order);

    Json sent = Json::array();
    bool kitchen = false;
    bool bar = false;
    std::set<std::string> seen;
    for (const std::string& key : order) {
        if (!seen.insert(key).second)
            continue;
        const auto o = old.find(key);
        const auto n = current.find(key);
        const int was = o == old.end() ? 0 : o->second.quantity;
        const int is = n == current.end() ? 0 : n->second.quantity;
        // The new line is preferred, and the old one serves positions that are gone. One of them
        // exists, as each key in the list came from one of the two maps.
        const Json& line = n != current.end() ? n->second.line : o->second.line;
        // An addition is credited to the line's addedByStaffId; the other entries fall back to the
        // cart's staff. Going from 1 to 3 gives "item-quantity-changed" with previousQuantity 1
        // and newQuantity 3.
        if (was == 0 && is > 0)
            logEntry(after, "item-added", Json::array({logItem(line, is)}), nullptr, text(line, "addedByStaffId"));
        else if (was > 0 && is == 0)
            logEntry(after, "item-removed", Json::array({logItem(line, was)}));
        else if (was != is)
            logEntry(after, "item-quantity-changed", Json::array({logItem(line, is)}),
                     Json{{"previousQuantity", was}, {"newQuantity", is}});
        const int printedBefore = o == old.end() ? 0 : o->second.printed;
        const int printedNow = n == current.end() ? 0 : n->second.printed;
        // Logs just the rise: 1 printed before and 3 now gives an item of quantity 2, and a drop
        // writes nothing. The tax rate picks the station: 15 or more means bar, less or none means
        // kitchen.
        if (printedNow > printedBefore) {
            sent.push_back(logItem(line, printedNow - printedBefore));
            (line.value("tax", Json(0.0)).get<double>() >= 15 ? bar : kitchen) = true;
        }
    }
    if (!sent.empty())
        logEntry(after, "item-sent-to-kitchen", sent, Json{{"printedToKitchen", kitchen}, {"printedToBar", bar}});
}

void DemoBackend::State::seedCarts()
{
    // Calls the store directly rather than the route handlers, which would log each step at the
    // current time; the entries are written here instead, so that they can carry the lines' own
    // times.
    for (const DemoCart& seed : data.carts) {
        Request create;
        create.body = QByteArray::fromStdString(
            Json{{"seatId", s(seed.seatId)},
                 {"branchId", s(seed.branchId)},
                 {"staffId", seed.staffId.isEmpty() ? Json(nullptr) : Json(s(seed.staffId))},
                 {"staffName", seed.staffId.isEmpty() ? Json(nullptr) : Json(s(staffName(seed.staffId)))}}
                .dump());
        const QString cartId = qs(bodyOf(carts.createCart(create)).at("cartId").get<std::string>());
        const Json cart = *carts.writeCart(cartId, seed.items, seed.status);
        // The log as the tills would have written it, at the lines' times.
        const std::string opened = seed.items.empty() ? isoTime(now()) : seed.items.front().value("addedAt", "");
        // The cart counts as opened when its first line was added, or at the current time if it
        // has no lines.
        logEntry(cart, "cart-created", Json::array())["timestamp"] = opened;
        for (const Json& line : seed.items) {
            const std::string at = line.value("addedAt", opened);
            Json& added = logEntry(cart, "item-added", Json::array({logItem(line, intOf(line, "quantity"))}), nullptr,
                                   text(line, "addedByStaffId"));
            added["timestamp"] = at;
            if (const int printed = intOf(line, "printedQuantity"); printed > 0) {
                // The same threshold as in logSave; keep both in step, or seeded and live entries
                // would assign the same line to different stations.
                const bool toBar = line.value("tax", Json(0.0)).get<double>() >= 15;
                logEntry(cart, "item-sent-to-kitchen", Json::array({logItem(line, printed)}),
                         Json{{"printedToKitchen", !toBar}, {"printedToBar", toBar}})["timestamp"] = at;
            }
        }
    }
}

void DemoBackend::State::installCarts()
{
    route("GET", QStringLiteral("/api/pos/cart"), [this](const Request& r) {
        requireSeat(requiredQuery(r, "seatId"));
        return carts.getCart(r);
    });

    route("POST", QStringLiteral("/api/pos/cart"), [this](const Request& r) {
        const Json body = objectBody(r);
        requireSeat(requiredText(body, "seatId"));
        requireBranch(requiredText(body, "branchId"));
        // A 200 alone doesn't tell whether a cart was created, so the number of carts does: only
        // growth gives a "cart-created" entry, written for the cart at the end of the list.
        const std::size_t before = carts.carts().size();
        Response answer = carts.createCart(r);
        if (answer.status == 200 && carts.carts().size() > before)
            logEntry(carts.carts().back(), "cart-created", Json::array());
        return answer;
    });

    route("PUT", QStringLiteral("/api/pos/cart"), [this](const Request& r) {
        const Json body = objectBody(r);
        const std::optional<QString> cartId = optionalText(body, "cartId");
        // Read before the update, because logSave needs the old state as well. Without a cartId,
        // or with an unknown one, nothing is logged and the store's own answer goes back.
        const std::optional<Json> before = cartId ? carts.cart(*cartId) : std::nullopt;
        Response answer = carts.updateCart(r);
        if (answer.status == 200 && before)
            logSave(*before, *carts.cart(*cartId));
        return answer;
    });

    route("POST", QStringLiteral("/api/pos/cart/clear-seat"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString seatId = requiredText(body, "seatId");
        requireSeat(seatId);
        // Fetched before clearing, since the entry lists the lines taken away. Clearing an empty
        // cart leaves no entry.
        const std::optional<Json> open = carts.openCartOfSeat(seatId);
        Response answer = carts.clearSeat(r);
        if (answer.status == 200 && open && !open->value("items", Json::array()).empty())
            logEntry(*open, "cart-cleared", logItems(open->at("items")));
        return answer;
    });

    // Moving a whole cart or some lines: the source seat's log says where
    // they went, the target's where they came from.
    route("POST", QStringLiteral("/api/pos/cart-operations"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString operation = requiredText(body, "operation");
        const QString sourceSeat = requiredText(body, "sourceSeatId");
        const QString targetSeat = requiredText(body, "targetSeatId");
        requireSeat(sourceSeat);
        requireSeat(targetSeat);
        if (const std::optional<QString> branchId = optionalText(body, "branchId"))
            requireBranch(*branchId);
        const std::optional<QString> sourceCartId = optionalText(body, "sourceCartId");
        // Read before the move, while the items and the old updatedAt are still known; comparing
        // that time below tells a real move from a repeated one. Without a sourceCartId, the open
        // cart of the source seat is meant.
        const std::optional<Json> source = sourceCartId ? carts.cart(*sourceCartId) : carts.openCartOfSeat(sourceSeat);

        Response answer = carts.cartOperation(r);
        if (answer.status != 200 || !source)
            return answer;
        const std::optional<Json> sourceAfter = carts.cart(text(*source, "id"));
        if (!sourceAfter || sourceAfter->at("updatedAt") == source->at("updatedAt"))
            return answer;  // a repeat of a move already made
        const Json data = bodyOf(answer).value("data", Json::object());
        const std::optional<Json> target = carts.cart(text(data, "targetCartId"));
        if (!target)
            return answer;
        // A split names its lines in the request; for the other operations all lines the source
        // held beforehand count as moved.
        const Json moved = operation == QLatin1String("split") ? body.value("splitItems", Json::array())
                                                               : source->value("items", Json::array());
        const Json metadata{{"fromSeatId", source->value("seatId", "")}, {"toSeatId", target->value("seatId", "")}};
        const QString staffId = optionalText(body, "staffId").value_or(QString());
        Json out = *source;
        // Uses the earlier copy of the source, so the entry stands at the old seat even when the
        // cart itself has moved.
        logEntry(out, "cart-transferred-out", logItems(moved), metadata, staffId);
        // The same id on both sides means the whole cart changed seats; a different id means the
        // lines went into another cart.
        logEntry(*target, text(*target, "id") == text(*source, "id") ? "cart-transferred" : "cart-transferred-in",
                 logItems(moved), metadata, staffId);
        return answer;
    });

    route("POST", QStringLiteral("/api/pos/seat-presence"), [this](const Request& r) {
        requireSeat(requiredText(objectBody(r), "seatId"));
        return carts.reportPresence(r);
    });
    route("DELETE", QStringLiteral("/api/pos/seat-presence"), [this](const Request& r) {
        requireSeat(requiredQuery(r, "seatId"));
        return carts.leavePresence(r);
    });

    // A seat's log, newest first: only its open cart's history, or everything
    // logged at the seat (the demo keeps no closings, so "since the last
    // closing" is since the start).
    route("GET", QStringLiteral("/api/pos/bonier-protokoll"), [this](const Request& r) {
        const QString seatId = requiredQuery(r, "seatId");
        requireSeat(seatId);
        if (const QString branchId = r.queryValue(QStringLiteral("branchId")); !branchId.isEmpty())
            requireBranch(branchId);
        const bool activeOnly = r.queryValue(QStringLiteral("activeOnly")) == QLatin1String("true");
        const std::optional<Json> open = carts.openCartOfSeat(seatId);
        const QString openId = open ? text(*open, "id") : QString();
        Json entries = Json::array();
        // Newest first by order of writing, not by timestamp.
        for (auto it = bookingLog.rbegin(); it != bookingLog.rend(); ++it) {
            // Entries follow the open cart even when they were logged at another seat, so a cart
            // moved here brings its history along. Without an open cart openId is empty, and
            // activeOnly then gives an empty list.
            const bool ofOpenCart = !openId.isEmpty() && text(*it, "cartId") == openId;
            const bool atSeat = seatKey(text(*it, "seatId")) == seatKey(seatId);
            if (activeOnly ? ofOpenCart : (ofOpenCart || atSeat))
                entries.push_back(*it);
        }
        return Response::json(Json{{"success", true}, {"entries", entries}});
    });

    // A pre-order's items into the open cart of its table (or its customer's
    // seat). Loading it again adds nothing.
    route("POST", QStringLiteral("/api/pos/pre-orders/load-to-cart"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString preOrderId = requiredText(body, "preOrderId");
        const Json& branch = requireBranch(requiredText(body, "branchId"));
        Json* preOrder = nullptr;
        for (Json& p : data.preOrders)
            if (sameId(text(p, "id"), preOrderId, QStringLiteral("/pre-order/")))
                preOrder = &p;
        // A pre-order of another branch is answered like an unknown one.
        if (!preOrder || text(*preOrder, "branchId") != text(branch, "id"))
            throw HttpError(404, QStringLiteral("Unbekannte Vorbestellung: ") + preOrderId);
        const QString status = text(*preOrder, "status");
        if (status == QLatin1String("completed") || status == QLatin1String("cancelled"))
            throw HttpError(409, QStringLiteral("Die Vorbestellung ist bereits abgeschlossen"));
        QString seatId = text(*preOrder, "seatId");
        // A pre-order without a table goes to a seat named after its customer: "/customer/7" gives
        // "/seat/customer-7".
        if (seatId.isEmpty() && preOrder->contains("customerId"))
            seatId = QStringLiteral("/seat/customer-") + lastSegment(text(*preOrder, "customerId"));
        if (seatId.isEmpty())
            throw HttpError(400, QStringLiteral("Die Vorbestellung hat keinen Tisch"));
        // Checked after the seat is worked out, because the answer to a repeat names the seat as
        // well.
        if (preOrder->value("loadedToCart", false))
            return Response::json(Json{{"success", true}, {"itemsAdded", 0}, {"seatId", s(seatId)}});

        std::optional<Json> cart = carts.openCartOfSeat(seatId);
        if (!cart) {
            Request create;
            create.body = QByteArray::fromStdString(
                Json{{"seatId", s(seatId)}, {"branchId", branch.at("id")}, {"staffId", nullptr},
                     {"staffName", "Vorbestellung"}}.dump());
            cart = carts.cart(qs(bodyOf(carts.createCart(create)).at("cartId").get<std::string>()));
            logEntry(*cart, "cart-created", Json::array());
        }
        const Json before = *cart;
        Json items = cart->at("items");
        int added = 0;
        for (const Json& item : preOrder->at("items")) {
            // An item without productId or productName makes at() throw, which is answered with a
            // 400. That happens before the write and before loadedToCart is set, so the load can
            // be tried again. A missing quantity counts as 1, a missing tax as 10.
            Json line{{"productId", item.at("productId")}, {"productName", item.at("productName")},
                      {"quantity", item.value("quantity", 1)}, {"price", item.value("price", Json(0.0))},
                      {"tax", item.value("tax", Json(10))}};
            if (item.contains("sides"))
                line["sides"] = item.at("sides");
            if (item.contains("notes"))
                line["notes"] = item.at("notes");
            // With nothing printed yet, logSave writes no "item-sent-to-kitchen" entry for the new
            // lines.
            line["printedQuantity"] = 0;
            line["addedAt"] = isoTime(now());
            items.push_back(line);
            ++added;
        }
        // For the log, loaded items merge with equal positions already in the cart: 2 there and 1
        // loaded give a quantity change from 2 to 3, not an addition.
        logSave(before, *carts.writeCart(text(*cart, "id"), items));
        (*preOrder)["loadedToCart"] = true;
        (*preOrder)["status"] = "in-preparation";
        // itemsAdded counts lines, not portions: one item with quantity 3 counts as 1.
        return Response::json(Json{{"success", true}, {"itemsAdded", added}, {"seatId", s(seatId)}});
    });
}

}  // namespace vpos::demo
