/*
 * Cart lines are converted here in both directions: back-end items or server JSON become working
 * lines, and working lines become items again for a save. The list functions apply the one-line
 * converters in order; linesFromCart then runs relinkDeposits over the finished list, which
 * linesFromServerCartJson does not. Both key functions end in the same two helpers, so a working
 * cart and a remote one with equal content give equal text. No state is kept between calls, and
 * the current time comes from the platform clock or from the caller's `now`.
 */
#include "features/order/models/order_screen_cart_item.h"
#include "core/json/bounded_numbers.h"
#include "features/order/models/line_edits.h"

#include "core/platform/platform.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vpos {

namespace {

const QString kUnknownAddedAt = QStringLiteral("2020-01-01T00:00:00.000Z");
constexpr double kSideTax = 10;
constexpr double kDefaultTax = 10;

// A number of the server's JSON as a whole number, cut towards zero.
int wholeNumber(double value)
{
    // NaN and the infinities have no whole number to cut to, and NaN would pass through the clamp
    // into the cast, so they become 0 first.
    if (!std::isfinite(value))
        return 0;
    const double cut = std::trunc(value);
    // The clamp must come before the cast, because converting a double outside int's range is
    // undefined. 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
    return int(std::clamp(cut, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// An absent number stays absent instead of becoming 0: printed() and accepted() read both as 0,
// but the line's operator== tells them apart.
std::optional<int> optionalWhole(const json::RecordReader& r, std::string_view key)
{
    const std::optional<double> value = r.optionalNumber(key);
    if (!value)
        return std::nullopt;
    const int whole = wholeNumber(*value);
    json::checkUnitCount(r, key, whole);
    return whole;
}

Side sideFromServerJson(const json::Value& value)
{
    const json::RecordReader r(value, "CartItemSide");
    Side side;
    side.id = r.requiredString("id");
    side.name = r.string("name", QString());
    side.price = json::amount(r, "price", 0);
    // The rate is fixed and not read from the JSON, so that sides get the same tax here as in
    // fromCartItem.
    side.tax = kSideTax;
    side.groupName = r.optionalString("groupName");
    return side;
}

// The product id is kept beside the text because sorting by text alone would let the ':' take
// part: "1-a:1:" sorts before "1:1:", although the id "1" sorts before "1-a".
struct LineKey {
    QString productId;
    QString text;
};

// The side ids come by value, so sorting them leaves the caller's list alone. Product "p1" with 2
// units and sides "b" and "a" gives "p1:2:a,b"; without sides the key keeps its last colon,
// "p1:2:".
LineKey lineKey(const QString& productId, int quantity, QStringList sideIds)
{
    sideIds.sort();
    return {productId, productId + QLatin1Char(':') + QString::number(quantity) + QLatin1Char(':') +
                           sideIds.join(QLatin1Char(','))};
}

QString joinKeys(std::vector<LineKey> keys)
{
    // Sorted by product id in text order; lines of one product by their whole
    // key, so that the same content gives the same key in any line order.
    std::sort(keys.begin(), keys.end(), [](const LineKey& a, const LineKey& b) {
        return a.productId != b.productId ? a.productId < b.productId : a.text < b.text;
    });
    QStringList texts;
    for (const LineKey& key : keys)
        texts << key.text;
    return texts.join(QLatin1Char('|'));
}

// Rounds to the nearest cent, halves away from zero, so negative deposit returns round like
// positive prices. Plain truncation could lose a cent where the product lands just below a whole
// number, as 19.99 * 100 does.
qint64 cents(double amount)
{
    return std::llround(amount * 100.0);
}

}  // namespace

// An empty argument means "keep", so this method can set the printed or accepted units to 0 but
// cannot clear them back to none.
OrderScreenCartItem OrderScreenCartItem::copyWith(std::optional<int> newQuantity, std::optional<int> newPrinted,
                                                  std::optional<int> newAccepted,
                                                  std::optional<QString> newAddedAt) const
{
    OrderScreenCartItem copy = *this;
    if (newQuantity)
        copy.quantity = *newQuantity;
    if (newPrinted)
        copy.printedQuantity = newPrinted;
    if (newAccepted)
        copy.acceptedQuantity = newAccepted;
    if (newAddedAt)
        copy.addedAt = std::move(*newAddedAt);
    return copy;
}

double OrderScreenCartItem::totalPrice() const
{
    // The sides join the unit price before the multiplication: price 5.00 with sides of 1.00 and
    // 0.50 and quantity 2 gives 13.00. The result is not rounded; cartTotalOf does that.
    double unit = price;
    for (const Side& side : selectedSides)
        unit += side.price;
    return unit * quantity;
}

OrderScreenCartItem OrderScreenCartItem::fromCartItem(const CartItem& item, const CatalogData* catalog)
{
    // The item's own tax is the fallback for a null catalogue or a product the catalogue does not
    // hold.
    double tax = item.tax;
    if (catalog) {
        const auto product = std::find_if(catalog->products.begin(), catalog->products.end(),
                                          [&](const Product& p) { return p.id == item.productId; });
        if (product != catalog->products.end())
            tax = product->tax;
    }
    std::vector<Side> sides;
    if (item.sides) {
        sides.reserve(item.sides->size());
        for (const CartItemSide& s : *item.sides) {
            Side side;
            side.id = s.id;
            side.name = s.name;
            side.price = s.price;
            side.tax = kSideTax;
            side.groupName = s.groupName;
            sides.push_back(std::move(side));
        }
    }
    // Designated initializers must follow the order in which the struct declares its fields, so
    // moving a field there means moving it here too.
    return {
        .productId = item.productId,
        .name = item.productName,
        .price = item.price,
        .quantity = item.quantity,
        .selectedSides = std::move(sides),
        .notes = item.notes,
        .tax = tax,
        .printedQuantity = item.printedQuantity,
        .acceptedQuantity = item.acceptedQuantity,
        .addedAt = item.addedAt.value_or(kUnknownAddedAt),
        .isAutoAddedDeposit = std::nullopt,
        .triggeredByProductId = std::nullopt,
        .sourceWarehouseId = item.sourceWarehouseId,
    };
}

OrderScreenCartItem OrderScreenCartItem::fromServerJson(const json::Value& line, const QString& now)
{
    const json::RecordReader r(line, "CartItem");
    OrderScreenCartItem item;
    item.productId = r.requiredString("productId");
    // "name" is read only when "productName" is absent.
    if (const auto productName = r.optionalString("productName"))
        item.name = *productName;
    else
        item.name = r.string("name", QString());
    // The fraction is cut before the check, so 1.9 is checked and kept as 1 unit.
    item.quantity = wholeNumber(r.number("quantity", 1));
    json::checkQuantity(r, "quantity", item.quantity);
    item.price = json::amount(r, "price", 0);
    // Here the rate comes from the JSON line itself; unlike fromCartItem, no catalogue is
    // consulted.
    item.tax = r.number("tax", kDefaultTax);
    item.notes = r.optionalString("notes");
    item.sourceWarehouseId = r.optionalString("sourceWarehouseId");
    item.printedQuantity = optionalWhole(r, "printedQuantity");
    item.acceptedQuantity = optionalWhole(r, "acceptedQuantity");
    item.addedAt = r.string("addedAt", now);
    if (const auto sides = r.optionalArray("sides")) {
        for (const json::Value& side : sides->items())
            if (side.isObject())
                item.selectedSides.push_back(sideFromServerJson(side));
    }
    return item;
}

// A side's tax is not written either; fromCartItem puts the fixed rate back when the cart is read
// again.
CartItem OrderScreenCartItem::toCartItem() const
{
    std::vector<CartItemSide> sides;
    sides.reserve(selectedSides.size());
    for (const Side& s : selectedSides)
        sides.push_back(CartItemSide{.id = s.id, .name = s.name, .price = s.price, .groupName = s.groupName});
    CartItem item;
    item.productId = productId;
    item.productName = name;
    item.quantity = quantity;
    item.price = price;
    item.tax = tax;
    item.notes = notes;
    item.sides = std::move(sides);
    item.printedQuantity = printedQuantity;
    item.addedAt = addedAt;
    item.sourceWarehouseId = sourceWarehouseId;
    return item;
}

OrderLines linesFromCart(const std::vector<CartItem>& items, const CatalogData* catalog)
{
    OrderLines lines;
    lines.reserve(items.size());
    for (const CartItem& item : items)
        lines.push_back(OrderScreenCartItem::fromCartItem(item, catalog));
    // Relinking has to wait until all lines exist, because it pairs one line of the list with
    // another.
    return relinkDeposits(std::move(lines), catalog);
}

OrderLines linesFromServerCartJson(const json::Value& cart, const QString& now)
{
    const json::RecordReader r(cart, "Cart");
    OrderLines lines;
    if (const auto items = r.optionalArray("items")) {
        for (const json::Value& line : items->items())
            if (line.isObject())
                lines.push_back(OrderScreenCartItem::fromServerJson(line, now));
    }
    return lines;
}

std::vector<CartItem> cartItemsOf(const OrderLines& lines)
{
    std::vector<CartItem> items;
    items.reserve(lines.size());
    for (const OrderScreenCartItem& line : lines)
        items.push_back(line.toCartItem());
    return items;
}

// A line of 1 "b" and a line of 2 "a" with side "s1" give "a:2:s1|b:1:", whichever line comes
// first. An empty cart gives an empty key.
QString cartItemsKey(const OrderLines& lines)
{
    std::vector<LineKey> keys;
    for (const OrderScreenCartItem& line : lines) {
        QStringList sideIds;
        for (const Side& side : line.selectedSides)
            sideIds << side.id;
        keys.push_back(lineKey(line.productId, line.quantity, sideIds));
    }
    return joinKeys(keys);
}

QString remoteCartItemsKey(const std::vector<CartItem>& items)
{
    std::vector<LineKey> keys;
    for (const CartItem& item : items) {
        QStringList sideIds;
        // A missing side list gives the same key as an empty one, which matters because toCartItem
        // writes a list even for a line without sides.
        if (item.sides)
            for (const CartItemSide& side : *item.sides)
                sideIds << side.id;
        keys.push_back(lineKey(item.productId, item.quantity, sideIds));
    }
    return joinKeys(keys);
}

bool hasCartChanged(const OrderLines& lines, const OrderLines& snapshot)
{
    // The loop below only walks the working lines, so without this test a line that was removed
    // would go unnoticed.
    if (lines.size() != snapshot.size())
        return true;
    for (const OrderScreenCartItem& line : lines) {
        // Matching by product and addedAt makes the order of lines irrelevant. A "+" renews
        // addedAt, so such a line normally finds no match and counts as changed.
        const auto match = std::find_if(snapshot.begin(), snapshot.end(), [&](const OrderScreenCartItem& s) {
            return s.productId == line.productId && s.addedAt == line.addedAt;
        });
        if (match == snapshot.end() || match->quantity != line.quantity || match->notes != line.notes ||
            match->selectedSides.size() != line.selectedSides.size())
            return true;
    }
    return false;
}

double cartTotalOf(const OrderLines& lines)
{
    // Each line is rounded before it is added: three lines of 0.336 count 34 cents each and give
    // 1.02, where rounding the plain sum would give 1.01.
    qint64 total = 0;
    for (const OrderScreenCartItem& line : lines)
        total += cents(line.totalPrice());
    return double(total) / 100.0;
}

int cartItemCountOf(const OrderLines& lines)
{
    // Counts units, not lines, and deposit lines are included.
    int count = 0;
    for (const OrderScreenCartItem& line : lines)
        count += line.quantity;
    return count;
}

QString localNowIso()
{
    return platform::clock().now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The pattern holds no zone, so the "Z" is appended to mark UTC. At UTC+2 one moment reads 14:00
// from localNowIso and 12:00 with "Z" here, so the two texts must not be compared as strings.
QString utcNowIso()
{
    return platform::clock().now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

}  // namespace vpos
