#pragma once
// What the cart panel, the narrow action bar and its sheet show of the
// working cart, as pure functions: the "neu" badges, the red badges of
// cancelled printed units, the sides grouped under their group, which of the
// buttons are shown and usable, the name on a card, and the keys of the
// checkout route.
#include "core/models/catalog_data.h"
#include "core/models/seat.h"
#include "features/order/models/line_edits.h"
#include "features/order/models/order_screen_cart_item.h"

#include <QString>

#include <optional>
#include <vector>

namespace vpos::order {

// The units of a line the kitchen has not had: above the accepted units in
// monitor mode (none at all once the kitchen accepted the cart), above the
// printed units otherwise; between 0 and the quantity.
int newItemsCount(const OrderScreenCartItem& line, bool monitorMode, bool acceptedByKitchen);

// "neu" for 1 (and below), "<n> neu" from 2 on.
QString formatNewItemsLabel(int count);

// Cancelled printed units waiting for their ticket, summed per product.
int pendingCancellationCount(const std::vector<PendingCancellation>& pending, const QString& productId);

// Some line has units that no ticket or monitor has had yet.
bool hasUnprintedUnits(const OrderLines& lines);

// The sides of a line under their group: groups in the order of their first
// side, sides in their order; a side without group name is in the group "".
struct SideGroupRows {
    QString name;
    std::vector<Side> sides;
};
std::vector<SideGroupRows> groupSides(const std::vector<Side>& sides);

// The name on a card of the panel: the catalogue product's short label (or
// the line's name when it has none) for a line of a known product with a
// fixed price; the line's own name for a flexible price, an unknown product
// or a warehouse article.
QString panelLineName(const OrderScreenCartItem& line, const CatalogData* catalog);

// --- the buttons -------------------------------------------------------------

enum class CartAction { clear, split, transfer, send, pay };

struct CartActionState {
    bool hasLines = false;
    bool hasUnprinted = false;
    bool isSending = false;
    bool isSaving = false;
    bool isCheckingOut = false;
    bool kioskMode = false;
    bool specialBooking = false;
};

struct CartButtonLook {
    bool shown = true;
    bool enabled = false;
    bool fullStrength = false;  // drawn at half strength otherwise
};

// `inBar`: the narrow bottom bar, which leaves out all but paying in kiosk mode.
CartButtonLook cartButtonLook(CartAction action, const CartActionState& state, bool inBar);

// "Bezahlen", or "Abschließen" on a special-booking seat.
QString payLabel(bool specialBooking);

// --- the checkout route --------------------------------------------------------

struct CheckoutRouteKeys {
    QString user;
    QString section;
    QString seat;
};

// The user key is the last "/"-segment of the user id ("unknown" without
// one); the section "kiosk" in kiosk mode, else the seat's section ("unknown"
// without one) cut to its last segment; the seat key the seat id cut the same
// way. "kiosk" stays as it is, an empty key becomes "kiosk".
CheckoutRouteKeys checkoutRouteKeys(const std::optional<QString>& userId, const std::optional<Seat>& seat,
                                    const QString& seatId, bool kioskMode);

}  // namespace vpos::order
