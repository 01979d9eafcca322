/*
 * Routes a cart line to bar or kitchen by tax rate, a catalogue product's rate overriding the
 * line's.
 */
#include "core/models/kitchen_station.h"

namespace vpos {

KitchenStation kitchenStationForTax(double taxRate)
{
    return taxRate == 20.0 ? KitchenStation::bar : KitchenStation::kitchen;
}

KitchenStation kitchenStationFor(const CartItem& line, const Product* product)
{
    return kitchenStationForTax(product ? product->tax : line.tax);
}

}  // namespace vpos
