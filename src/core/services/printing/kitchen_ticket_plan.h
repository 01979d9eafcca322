#pragma once
// What kitchen and bar get of a set of cart lines. Every path that hands
// lines over (sending from the order screen, leaving the table, paying, the
// checkout) and the cancellation tickets plan with these functions, so that
// the units counted as new, the kitchen/bar rule and the ticket lines are
// the same everywhere:
//
//   const KitchenTicketPlan plan = planKitchenTickets(lines, catalog);
//   kitchenOk = print(plan.itemsFor(KitchenStation::kitchen), "KÜCHE");
//   barOk     = print(plan.itemsFor(KitchenStation::bar), "THEKE");
//   lines     = markPrinted(lines, plan, kitchenOk, barOk);
#include "core/models/cart.h"
#include "core/models/catalog_data.h"
#include "core/models/kitchen_station.h"
#include "core/services/printing/receipt_records.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace vpos {

// The units of a line that kitchen and bar have not had yet: quantity minus
// printedQuantity (absent counts as 0), never below 0.
int unprintedUnits(int quantity, std::optional<int> printedQuantity);
inline int unprintedUnits(const CartItem& line) { return unprintedUnits(line.quantity, line.printedQuantity); }

// The catalogue's product with that id (the first one), none without a
// catalogue or when it has none.
const Product* catalogProduct(const CatalogData* catalog, const QString& productId);

// A deposit line is never prepared: its catalogue product is a deposit
// article, or the line was added automatically as a product's deposit. A
// line whose product is not in the catalogue is otherwise no deposit.
bool isDepositLine(const CartItem& line, const Product* product);

// The ticket line of `units` units of a line: name, units, unit price, units
// x unit price, notes, the sides as modifiers; no tax rate.
ReceiptItem kitchenTicketLine(const CartItem& line, int units);

struct PlannedTicketLine {
    std::size_t lineIndex = 0;              // into the lines planned
    std::optional<KitchenStation> station;  // none: a deposit line, on no ticket
    int units = 0;
    ReceiptItem item;                       // the ticket line (also for a deposit line)
};

struct KitchenTicketPlan {
    std::vector<PlannedTicketLine> lines;   // in the order of the lines planned

    std::vector<ReceiptItem> itemsFor(KitchenStation station) const;
    // Some line goes on a ticket.
    bool hasTicketLines() const;
    // Nothing to hand over at all (not even a deposit line).
    bool isEmpty() const { return lines.empty(); }
};

// The units not yet printed of each line; deposit lines are planned without
// a station. `catalog` may be none (not loadable): every line then goes by
// its own tax and only automatic deposit lines count as deposits.
KitchenTicketPlan planKitchenTickets(const std::vector<CartItem>& lines, const CatalogData* catalog);

// Cancellation tickets: each line's whole quantity (the cancelled units),
// deposit lines included, routed by the same rule; lines of 0 units or
// fewer are left out.
KitchenTicketPlan planCancellationTickets(const std::vector<CartItem>& lines, const CatalogData* catalog);

// `lines` with the planned units counted as printed: those of a station that
// printed (`kitchenDone`, `barDone`) and those of deposit lines. A station
// that failed keeps its units unprinted. Printed units never exceed the
// line's quantity.
std::vector<CartItem> markPrinted(const std::vector<CartItem>& lines, const KitchenTicketPlan& plan, bool kitchenDone,
                                  bool barDone);

// Whether a planned line counts as handed over after the stations' results.
bool plannedLineHandedOver(const PlannedTicketLine& planned, bool kitchenDone, bool barDone);

// The printed units of `current` once the units handed over from `planned`
// (the lines as they were planned) are counted, for lines that may have
// changed meanwhile (units added, lines removed or reordered while a printer
// answered). The handed-over units of each product with the same sides (ids
// in any order) go to the current lines of that product and sides, in their
// order, each up to its unprinted units: units added after planning stay
// unprinted, and no line is counted beyond what was handed over.
std::vector<int> printedAfterHandOver(const std::vector<CartItem>& planned, const KitchenTicketPlan& plan,
                                      bool kitchenDone, bool barDone, const std::vector<CartItem>& current);

// Product id and sorted side ids of a line, the identity by which printed
// units are matched.
QString handOverKey(const CartItem& line);

}  // namespace vpos
