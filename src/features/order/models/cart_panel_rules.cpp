/*
 * Derives what the cart's controls display from the arguments alone, keeping no state between
 * calls. Badges come from comparing quantities with printed or accepted units, button looks from a
 * snapshot of flags, and names from the line or its catalogue product. Ids become route keys by
 * being cut to their last path segment, with fixed words filling the gaps.
 */
#include "features/order/models/cart_panel_rules.h"

#include "core/services/printing/kitchen_ticket_plan.h"

#include <algorithm>

namespace vpos::order {

namespace {

// "sections/12" gives "12", an id without a slash stays whole, and one ending in a slash gives "".
QString lastSegment(const QString& id)
{
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? id : id.mid(slash + 1);
}

QString routeKey(const QString& id)
{
    if (id == QLatin1String("kiosk"))
        return id;
    const QString key = lastSegment(id);
    return key.isEmpty() ? QStringLiteral("kiosk") : key;
}

}  // namespace

int newItemsCount(const OrderScreenCartItem& line, bool monitorMode, bool acceptedByKitchen)
{
    if (monitorMode && acceptedByKitchen)
        return 0;
    const int base = monitorMode ? line.accepted() : line.printed();
    // The upper bound is raised to at least 0 because std::clamp needs its bounds in order. With
    // quantity 5, a base of 3 gives 2 and a base of 7 gives 0 instead of -2.
    return std::clamp(line.quantity - base, 0, std::max(line.quantity, 0));
}

QString formatNewItemsLabel(int count)
{
    return count <= 1 ? QStringLiteral("neu") : QString::number(count) + QStringLiteral(" neu");
}

// Entries match by product, not by line, so every line of the product gets the same sum: entries
// of 1 and 2 units give 3.
int pendingCancellationCount(const std::vector<PendingCancellation>& pending, const QString& productId)
{
    int sum = 0;
    for (const PendingCancellation& entry : pending) {
        if (entry.item.productId == productId)
            sum += entry.quantity;
    }
    return sum;
}

bool hasUnprintedUnits(const OrderLines& lines)
{
    return std::any_of(lines.begin(), lines.end(),
                       [](const OrderScreenCartItem& line) { return unprintedUnits(line.quantity, line.printedQuantity) > 0; });
}

std::vector<SideGroupRows> groupSides(const std::vector<Side>& sides)
{
    std::vector<SideGroupRows> groups;
    for (const Side& side : sides) {
        const QString name = side.groupName.value_or(QString());
        // The search runs over the groups found so far, which keeps them in order of first
        // appearance: sides of groups A, B, A end up as A with two sides, then B with one.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const SideGroupRows& g) { return g.name == name; });
        if (group == groups.end()) {
            groups.push_back({name, {}});
            // push_back may move the groups and invalidate the iterator, so it is taken afresh.
            group = std::prev(groups.end());
        }
        group->sides.push_back(side);
    }
    return groups;
}

QString panelLineName(const OrderScreenCartItem& line, const CatalogData* catalog)
{
    // Comes before the catalogue lookup, so a warehouse article keeps its own name even if its id
    // matches a catalogue product.
    if (line.sourceWarehouseId)
        return line.name;
    const Product* product = catalogProduct(catalog, line.productId);
    if (!product || product->isPriceFlexible)
        return line.name;
    return product->shortLabel && !product->shortLabel->isEmpty() ? *product->shortLabel : line.name;
}

CartButtonLook cartButtonLook(CartAction action, const CartActionState& s, bool inBar)
{
    CartButtonLook look;
    switch (action) {
    case CartAction::clear:
    case CartAction::split:
    case CartAction::transfer:
        look.shown = !(inBar && s.kioskMode);
        look.enabled = s.hasLines;
        look.fullStrength = true;  // grey while disabled
        break;
    case CartAction::send:
        look.shown = !(inBar && s.kioskMode);
        // Outside the bar the button stays visible in kiosk mode but cannot be used.
        look.enabled = s.hasLines && !s.isSending && !s.isSaving && !s.kioskMode;
        // With everything printed already, sending remains possible but the button is drawn at
        // half strength.
        look.fullStrength = look.enabled && s.hasUnprinted;
        break;
    case CartAction::pay:
        look.shown = true;
        // A running send or save does not block paying; only an empty cart or a checkout under way
        // does.
        look.enabled = s.hasLines && !s.isCheckingOut;
        look.fullStrength = look.enabled;
        break;
    }
    return look;
}

QString payLabel(bool specialBooking)
{
    return specialBooking ? QStringLiteral("Abschließen") : QStringLiteral("Bezahlen");
}

CheckoutRouteKeys checkoutRouteKeys(const std::optional<QString>& userId, const std::optional<Seat>& seat,
                                    const QString& seatId, bool kioskMode)
{
    CheckoutRouteKeys keys;
    keys.user = lastSegment(userId.value_or(QStringLiteral("unknown")));
    if (kioskMode) {
        keys.section = QStringLiteral("kiosk");
    } else {
        // A seat with an empty section is treated like no seat at all.
        const QString section = seat && !seat->section.isEmpty() ? seat->section : QStringLiteral("unknown");
        keys.section = routeKey(section);
    }
    // The seat key is built from the seat id in kiosk mode too; only the section is overridden
    // there.
    keys.seat = routeKey(seatId);
    return keys;
}

}  // namespace vpos::order
