// A guest's order by QR code, placed by hand so that the demo can show the
// table map's announcement and the printed QR ticket:
//
//   POST /api/demo/qr-order   (with the access token, like every request)
//   {"seatId": "wien-t3", "items": [{"productId": "radler", "quantity": 2,
//                                    "sideIds": ["..."], "notes": "..."}]}
//
// "items" may be left out: one Radler. The lines go into the open cart of the
// table (a new cart when it has none) marked `orderedViaQR`, as the guests'
// ordering page of a back end adds them; a line of the same product, sides and
// notes that came by QR code before has its quantity raised.
#include "demo_state.h"

namespace vpos::demo {

namespace {

// The first match wins. The pointer leads into the list itself, so it holds only as long as that
// list is not changed.
const Json* findById(const Json& list, const QString& idOrKey, const QString& prefix)
{
    for (const Json& entry : list)
        if (sameId(text(entry, "id"), idOrKey, prefix))
            return &entry;
    return nullptr;
}

// The order of the sides is kept, so the same two sides picked in another order count as a
// different line. A line without sides gives an empty list.
QStringList sideIdsOf(const Json& line)
{
    QStringList ids;
    for (const Json& side : line.value("sides", Json::array()))
        ids << text(side, "id");
    return ids;
}

}  // namespace

void DemoBackend::State::installQrOrders()
{
    // Every entry is checked and turned into a line before a cart is looked up or created, so a
    // refused order leaves neither an empty cart nor half of its items behind.
    route("POST", QStringLiteral("/api/demo/qr-order"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString seatId = requiredText(body, "seatId");
        const Json* table = seat(seatId);
        if (!table)
            throw HttpError(404, QStringLiteral("Unbekannter Tisch: ") + seatId);
        // A table names its section, not its branch, so the branch is read from the section's id.
        // The closing dash keeps the key "wien" from matching a section such as
        // "/section/wien2-garten".
        const Json* branch = nullptr;
        for (const Json& b : data.branches)
            if (text(*table, "section").startsWith(QStringLiteral("/section/") + lastSegment(text(b, "id")) + QLatin1Char('-')))
                branch = &b;
        if (!branch)
            throw HttpError(404, QStringLiteral("Der Tisch gehört zu keinem Standort: ") + seatId);

        // The default stands in only for an absent key; an explicit null or an empty list is
        // refused below.
        Json wanted = body.value("items", Json::array({Json{{"productId", "radler"}}}));
        if (!wanted.is_array() || wanted.empty())
            throw HttpError(400, QStringLiteral("Feld \"items\" muss eine nicht leere Liste sein"));
        Json lines = Json::array();
        for (const Json& item : wanted) {
            if (!item.is_object())
                throw HttpError(400, QStringLiteral("Jeder Eintrag von \"items\" muss ein Objekt sein"));
            const QString productId = requiredText(item, "productId");
            const Json* product = findById(data.products, productId, QStringLiteral("/product/"));
            if (!product)
                throw HttpError(404, QStringLiteral("Unbekanntes Produkt: ") + productId);
            // The range holds for one entry, not for the cart line: two entries of 60 pass and are
            // merged below into a line of 120.
            const qint64 quantity = optionalInteger(item, "quantity").value_or(1);
            if (quantity < 1 || quantity > 99)
                throw HttpError(400, QStringLiteral("Feld \"quantity\" muss zwischen 1 und 99 liegen"));
            // Name, price and tax are copied from the catalogue; nothing in the request can set
            // them.
            Json line{{"productId", product->at("id")},
                      {"productName", product->at("name")},
                      {"quantity", quantity},
                      {"price", product->at("price")},
                      {"tax", product->at("tax")}};
            if (item.contains("sideIds")) {
                if (!item.at("sideIds").is_array())
                    throw HttpError(400, QStringLiteral("Feld \"sideIds\" muss eine Liste sein"));
                Json sides = Json::array();
                // An id that is no text skips the lookup and ends in the same 404 as an unknown
                // one; dump() can write either into the message.
                for (const Json& sideId : item.at("sideIds")) {
                    const Json* side = sideId.is_string() ? findById(data.sides, qs(sideId.get<std::string>()), QStringLiteral("/side/"))
                                                          : nullptr;
                    if (!side)
                        throw HttpError(404, QStringLiteral("Unbekannte Beilage: ") + qs(sideId.dump()));
                    sides.push_back(Json{{"id", side->at("id")}, {"name", side->at("name")}, {"price", side->at("price")}});
                }
                // An empty list leaves the key out, so such a line equals one sent without
                // "sideIds".
                if (!sides.empty())
                    line["sides"] = sides;
            }
            if (const std::optional<QString> notes = optionalText(item, "notes"); notes && !notes->isEmpty())
                line["notes"] = s(*notes);
            // The merge below looks for this mark, so a line without it is never raised by a QR
            // order.
            line["orderedViaQR"] = true;
            line["printedQuantity"] = 0;
            line["addedAt"] = isoTime(now());
            lines.push_back(std::move(line));
        }

        // The lookup takes the full id of the table found, as the request may have named it by its
        // bare key.
        std::optional<Json> cart = carts.openCartOfSeat(text(*table, "id"));
        if (!cart) {
            // The store's createCart is a route handler: it wants a request with a JSON body and
            // answers with a response, from which the new cart's id is read to fetch the cart. No
            // staff member is behind the order, hence the nulls.
            Request create;
            create.body = QByteArray::fromStdString(Json{{"seatId", table->at("id")},
                                                         {"branchId", branch->at("id")},
                                                         {"staffId", nullptr},
                                                         {"staffName", nullptr}}
                                                        .dump());
            const Response created = carts.createCart(create);
            cart = carts.cart(qs(Json::parse(created.body.toStdString()).at("cartId").get<std::string>()));
            logEntry(*cart, "cart-created", Json::array());
        }
        // Both are copies: `before` stays as it was for the log's comparison, and the stored cart
        // changes only with writeCart.
        const Json before = *cart;
        Json items = cart->at("items");
        // Lines just appended are searched too, so two entries of one Radler each in the same
        // request become one line of 2. A raised line keeps its printedQuantity: with 2 of 2
        // printed, one more gives 3 with 2 printed.
        for (const Json& line : lines) {
            auto same = std::find_if(items.begin(), items.end(), [&](const Json& l) {
                return l.value("orderedViaQR", false) && l.at("productId") == line.at("productId") &&
                       sideIdsOf(l) == sideIdsOf(line) && text(l, "notes") == text(line, "notes");
            });
            if (same != items.end()) {
                (*same)["quantity"] = same->value("quantity", 0) + line.at("quantity").get<int>();
                (*same)["addedAt"] = line.at("addedAt");
            } else {
                items.push_back(line);
            }
        }
        // The log compares the cart as the store returns it after writing, so the save has to come
        // first.
        const Json after = *carts.writeCart(text(*cart, "id"), items);
        logSave(before, after);
        return Response::json(Json{{"success", true}, {"cartId", after.at("id")}, {"seatId", after.at("seatId")},
                                   {"items", after.at("items")}});
    });
}

}  // namespace vpos::demo
