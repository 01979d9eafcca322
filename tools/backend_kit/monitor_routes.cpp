/*
 * Handles the kitchen's completion of a cart: completeByKitchen checks the request, then the
 * cart's status, and only then copies each line's quantity into acceptedQuantity and writes the
 * items back through the CartStore it shares with its caller.
 */
#include "monitor_routes.h"

namespace vpos::backend {

Response completeByKitchen(CartStore& carts, const Request& request)
{
    const std::optional<Json> body = request.json();
    if (!body || !body->is_object() || !body->contains("cartId") || !(*body)["cartId"].is_string() ||
        (*body)["cartId"].get<std::string>().empty())
        return Response::error(400, QStringLiteral("cartId fehlt"));
    const QString cartId = QString::fromStdString((*body)["cartId"].get<std::string>());
    const std::optional<Json> cart = carts.cart(cartId);
    if (!cart)
        return Response::error(404, QStringLiteral("Warenkorb nicht gefunden"));
    const std::string status = cart->value("status", "");
    if (status != "active" && status != "checkout")
        return Response::error(409, QStringLiteral("Der Tisch ist bereits abgeschlossen"));

    Json items = cart->value("items", Json::array());
    bool changed = false;
    // These are copies, so nothing reaches the store before writeCart. A line without
    // acceptedQuantity reads as null, which differs from a quantity of 2, so it gets set.
    for (Json& line : items) {
        const Json quantity = line.value("quantity", Json(0));
        if (line.value("acceptedQuantity", Json()) != quantity) {
            line["acceptedQuantity"] = quantity;
            changed = true;
        }
    }
    // A repeated request changes no line and gets the same updatedAt again.
    const Json done = changed ? *carts.writeCart(cartId, std::move(items)) : *cart;
    return Response::json(Json{{"success", true}, {"updatedAt", done.value("updatedAt", Json())}});
}

void installMonitorRoutes(HttpServer& server, CartStore& carts)
{
    server.route("POST", QStringLiteral("/api/pos/monitor/complete"),
                 [&carts](const Request& r) { return completeByKitchen(carts, r); });
}

}  // namespace vpos::backend
