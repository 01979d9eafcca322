#pragma once
// Adding products to the working cart: which existing line an addition
// merges into, and the automatic deposit line that follows a product that
// names a deposit product. Pure functions of the lines.
#include "core/models/catalog_data.h"
#include "features/order/models/order_screen_cart_item.h"

#include <optional>
#include <vector>

namespace vpos::order {

// How a product was added; each way has its own rule for the line it merges into.
enum class AddWay {
    plain,        // a tap, or the keypad without a note: same product, no sides, no note
    sidePicker,   // a picker's result: same product and note, the same side ids in any order
    keypadNote,   // the keypad with a note: same product, no sides, the same note
    flexible,     // an entered price: never merged
};

struct Addition {
    QString productId;
    QString name;
    double price = 0;
    int quantity = 1;
    std::vector<Side> sides;
    std::optional<QString> notes;
    double tax = 0;
};

// The index of the first line an addition merges into; -1 for a new line.
int equalLine(const OrderLines& lines, const Addition& addition, AddWay way);

// The lines with the addition merged (quantity raised, addedAt renewed,
// everything else kept) or appended as a new line.
OrderLines addToLines(const OrderLines& lines, const Addition& addition, AddWay way, const QString& now);

// The units of the deposit product that `quantity` units of `product` bring:
// quantity times the product's deposit quantity (1 when unset); 0 when the
// product names no deposit product.
int depositUnits(const Product& product, int quantity);

// Raises (or appends) the product's own automatic deposit line by
// depositUnits(); unchanged without a catalogue, without a deposit product
// or when the catalogue lacks it.
OrderLines addAutoDeposit(const OrderLines& lines, const Product& product, int quantity, const CatalogData* catalog,
                          const QString& now);

// The product of a line, found in the catalogue by id.
const Product* productOf(const CatalogData* catalog, const QString& productId);

}  // namespace vpos::order
