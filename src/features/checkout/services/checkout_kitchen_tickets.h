#pragma once
// The kitchen and bar tickets a checkout still owes: for each paid line the
// units the kitchen has not had yet (quantity − printedQuantity), routed by
// the one kitchen/bar rule, deposit lines left out; and, once tickets have
// printed, the lines with those units counted as printed.
#include "core/models/cart.h"
#include "core/models/catalog_data.h"
#include "core/models/kitchen_station.h"
#include "core/services/printing/receipt_records.h"

#include <vector>

namespace vpos::checkout {

struct PlannedTicketLine {
    std::size_t lineIndex = 0;  // into the lines planned
    KitchenStation station = KitchenStation::kitchen;
    int units = 0;              // not yet printed
    ReceiptItem item;           // the ticket line
};

struct KitchenTicketPlan {
    std::vector<PlannedTicketLine> lines;

    std::vector<ReceiptItem> itemsFor(KitchenStation station) const;
    bool isEmpty() const { return lines.empty(); }
};

// `catalog` may be none (not loadable): each line is then routed by its own
// tax and only lines marked as automatic deposits are left out.
KitchenTicketPlan planKitchenTickets(const std::vector<CartItem>& lines, const CatalogData* catalog);

// `lines` with the planned units of the stations that printed counted as
// printed (a station that failed keeps its units unprinted).
std::vector<CartItem> markPrinted(const std::vector<CartItem>& lines, const KitchenTicketPlan& plan, bool kitchenPrinted,
                                  bool barPrinted);

}  // namespace vpos::checkout
