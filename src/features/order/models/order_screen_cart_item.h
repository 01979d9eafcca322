#pragma once
// One line of the order screen's working cart, and how lines travel to and
// from the back end's cart.
//
// A line is identified by its product and the time of its last addition
// (`addedAt`); lines are replaced by copies, never changed in place.
#include "core/json/json.h"
#include "core/models/cart.h"
#include "core/models/catalog_data.h"
#include "core/models/side.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos {

struct OrderScreenCartItem {
    QString productId;
    QString name;
    double price = 0;  // one unit without sides; negative for a deposit return
    int quantity = 0;
    std::vector<Side> selectedSides;
    std::optional<QString> notes;
    double tax = 0;                        // rate in percent
    std::optional<int> printedQuantity;    // units already on kitchen or bar tickets
    std::optional<int> acceptedQuantity;   // units the kitchen monitor accepted
    QString addedAt;                       // ISO-8601, the last addition to the line
    std::optional<bool> isAutoAddedDeposit;        // a deposit line added for a product
    std::optional<QString> triggeredByProductId;   // ... and that product
    std::optional<QString> sourceWarehouseId;      // the warehouse article of a direct sale

    // A copy with the given fields replaced; everything else, the deposit link
    // included, stays.
    OrderScreenCartItem copyWith(std::optional<int> quantity = std::nullopt,
                                 std::optional<int> printedQuantity = std::nullopt,
                                 std::optional<int> acceptedQuantity = std::nullopt,
                                 std::optional<QString> addedAt = std::nullopt) const;

    // (price + the sides' prices) x quantity; a side counts once per unit.
    double totalPrice() const;
    int printed() const { return printedQuantity.value_or(0); }
    int accepted() const { return acceptedQuantity.value_or(0); }

    // A line of the back end's cart. The tax comes from the catalogue's product
    // of the same id when the catalogue holds one; sides become sides with a
    // tax of 10; a line without addedAt gets "2020-01-01T00:00:00.000Z". The
    // deposit link is not stored on the back end and so is never set here.
    static OrderScreenCartItem fromCartItem(const CartItem& item, const CatalogData* catalog);

    // A line of the server's cart as a conflict answer carries it (plain JSON,
    // read leniently: no quantity is 1 unit, no tax 10, no addedAt `now`).
    // Throws json::FormatError on a value of the wrong type or a line without
    // a product id.
    static OrderScreenCartItem fromServerJson(const json::Value& line, const QString& now);

    // The line as a save writes it: no accepted units, no deposit link; sides
    // with id, name, price and group name; the side list always present.
    CartItem toCartItem() const;

    bool operator==(const OrderScreenCartItem&) const = default;
};

using OrderLines = std::vector<OrderScreenCartItem>;

// The lines of a server cart, each automatic deposit linked to its product's
// line again (see relinkDeposits).
OrderLines linesFromCart(const std::vector<CartItem>& items, const CatalogData* catalog);
// The "items" of a server cart in JSON form (absent: none; entries that are
// not objects are skipped). Throws json::FormatError as fromServerJson does.
OrderLines linesFromServerCartJson(const json::Value& cart, const QString& now);
std::vector<CartItem> cartItemsOf(const OrderLines& lines);

// The content key of a cart: lines sorted by product id, each
// "<productId>:<quantity>:<side ids sorted, joined by ','>", joined by "|".
// Notes, prices, times and printed or accepted units are not part of it.
QString cartItemsKey(const OrderLines& lines);
QString remoteCartItemsKey(const std::vector<CartItem>& items);

// Whether the working lines differ from the snapshot they were last loaded
// or adopted as: another number of lines, or a line whose product and
// addedAt find no snapshot line, or whose quantity, note or number of sides
// differs. Prices, side identities and printed units are not compared.
bool hasCartChanged(const OrderLines& lines, const OrderLines& snapshot);

// Sum of totalPrice over the lines (summed in cents, so that shown totals add up).
double cartTotalOf(const OrderLines& lines);
int cartItemCountOf(const OrderLines& lines);

// The platform clock's local time as "yyyy-MM-ddTHH:mm:ss.zzz" (no zone).
QString localNowIso();
// The platform clock's time in UTC as "yyyy-MM-ddTHH:mm:ss.zzzZ".
QString utcNowIso();

}  // namespace vpos
