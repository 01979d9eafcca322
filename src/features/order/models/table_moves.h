#pragma once
// Moving a table's cart, or some of its units, from the order screen: which
// seats may receive them, the units chosen for a split, what the split part
// costs, the lines that stay, the lines sent to the back end and the record
// that hands a split part to the checkout.
//
// A split selection holds its lines by identity (a copy of the line as it was
// chosen), never by position: when the cart changes under an open dialog
// (another till, the live re-read), a choice whose line is gone or changed is
// dropped, and no unit of another line is ever split or paid in its place.
#include "core/json/json.h"
#include "core/models/cart.h"
#include "core/models/map_data.h"
#include "features/order/models/order_screen_cart_item.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace vpos::order {

// After one leading "/seat/": an id that begins with "special-voucher-",
// "special-deposit-return-", "pre-order-" or "customer-" never receives a move.
bool isBlockedTransferTarget(const QString& seatId);

// The seats of the map that may receive the screen seat's cart or a part of
// it (not its own seat, active, not blocked), in map order.
std::vector<Seat> offeredTargets(const QString& screenSeatId, const MapData& map);

// Whether the map holds an open cart with lines for the seat (its seat id,
// with "/seat/" put in front when missing, is the seat's id).
bool isOccupiedTarget(const Seat& seat, const MapData& map);

// --- the split selection ---------------------------------------------------------------

struct SplitEntry {
    OrderScreenCartItem line;  // the line as it was when first chosen
    int units = 0;             // at least 1
    int at = -1;               // where the line was last seen (of equal lines, this one)
    bool operator==(const SplitEntry&) const = default;
};

class SplitSelection {
public:
    const std::vector<SplitEntry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }

    // One more unit of the line at `index` (up to its quantity).
    void add(const OrderLines& lines, int index);
    // One unit of the line at `index` back to the table; the entry goes at 0.
    void takeBack(const OrderLines& lines, int index);

    // The chosen units per line of `lines` (0 for a line not chosen).
    std::vector<int> unitsPerLine(const OrderLines& lines) const;
    // Drops the entries whose line is no longer among `lines` unchanged;
    // true when one was dropped.
    bool keepOnly(const OrderLines& lines);

    // The entries matched to the current lines, in the order chosen: the
    // line's position and its chosen units. Entries without a line are left out.
    struct Match {
        int index = -1;
        int units = 0;
    };
    std::vector<Match> matches(const OrderLines& lines) const;

private:
    // The position of each entry's line in `lines` (-1 when gone); equal lines
    // are handed out in order, each to one entry.
    std::vector<int> positions(const OrderLines& lines) const;

    std::vector<SplitEntry> m_entries;
};

// What the split dialog shows for a selection.
struct SplitTotals {
    double splitAmount = 0;
    double remainingAmount = 0;
    int splitUnits = 0;
    int remainingUnits = 0;
};
SplitTotals splitTotals(const OrderLines& lines, const SplitSelection& selection);

// The price of one unit with its sides.
double unitPrice(const OrderScreenCartItem& line);

// The lines sent to the back end for the move, in the order chosen; each
// carries its chosen units and at most that many printed units.
std::vector<CartItem> splitItems(const OrderLines& lines, const SplitSelection& selection);

// The lines after the chosen units have gone: a line keeps its quantity less
// the chosen units (and no more printed units than it keeps); a line left
// without units is dropped.
OrderLines linesAfterSplit(const OrderLines& lines, const SplitSelection& selection);

// The lines after a move whose answer came while the waiter went on typing:
// `after` (the lines the move left, from `before`, the lines it was sent
// with) with what changed since `before` in `now` made on them as well:
// units added go onto the same line (product, name, price, sides, note) or
// come as a new, unprinted line at the end; units taken away leave the same
// line, its unprinted units first.
OrderLines keepChangesSince(const OrderLines& before, const OrderLines& now, OrderLines after);

// --- the hand-over to the checkout ---------------------------------------------------------

// The seat key of the hand-over and the checkout path: the last
// "/"-separated segment of the seat id; "kiosk" for "kiosk" and for none.
QString splitSeatKey(const QString& seatId);
// The section segment of the checkout path: "kiosk" in kiosk mode; else the
// seat's section id ("unknown" before the seat is known) cut to its last
// segment; "kiosk" when that is empty.
QString splitSectionKey(bool kioskMode, const std::optional<QString>& sectionId);
// "split_cart_<branch id>_<seat key>"
QString splitHandOverKey(const QString& branchId, const QString& seatId);

// The record as JSON text: {"cartId", "items": [{"productId", "name",
// "price", "quantity", "printedQuantity", "tax", "selectedSides": [{"id",
// "name", "price"}], "notes"}]}, the items in the order chosen. Throws
// std::runtime_error when a chosen line is no longer in `lines`.
QString splitHandOverJson(const std::optional<QString>& cartId, const OrderLines& lines, const SplitSelection& selection);

}  // namespace vpos::order
