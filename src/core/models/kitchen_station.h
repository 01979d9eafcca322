#pragma once
// Where a cart line is prepared: every path that hands lines to kitchen or bar
// (sending, leaving the table, paying, the checkout) routes by this one rule.
#include "core/models/cart.h"
#include "core/models/product.h"

namespace vpos {

enum class KitchenStation { kitchen, bar };

// A tax rate of exactly 20 % goes to the bar (drinks), every other rate to
// the kitchen.
KitchenStation kitchenStationForTax(double taxRate);

// By the product's tax when the catalogue has the line's product, else by the
// line's own tax; never by another product.
KitchenStation kitchenStationFor(const CartItem& line, const Product* product);

}  // namespace vpos
