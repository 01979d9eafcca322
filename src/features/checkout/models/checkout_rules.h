#pragma once
// The checkout's small rules, as pure functions: the forms of the seat, the
// seat kinds it tells apart, the hand-over of a split part from the order
// screen, the waits between loads, the keys it uses in the preferences store
// and the amount the receipt QR code carries.
#include "core/json/json.h"
#include "core/models/cart.h"
#include "core/services/order_service.h"
#include "core/services/payment/payment_terminal_provider.h"
#include "features/checkout/models/checkout_money.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace vpos::checkout {

// --- the seat -------------------------------------------------------------

// The seat id of the cart read: the seat when it begins with "/seat/", else
// "/seat/" + seat.
QString cartSeatId(const QString& seat);
// The last "/"-separated segment: the "seat" of the checkout request and part
// of the keys and routes.
QString seatKey(const QString& seat);
// A special booking: the seat contains "special-" and not "voucher" (deposit
// returns are special bookings, voucher sales are not).
bool isSpecialOrderSeat(const QString& seat);
// A deposit return: the seat contains "special-deposit-return".
bool isDepositReturnSeat(const QString& seat);
// A customer's seat ("customer-42", also as "/seat/customer-42") assigns
// "/customer/42"; "customer-" alone assigns none.
std::optional<QString> customerIdForSeat(const QString& seat);

// --- preferences keys -------------------------------------------------------

QString splitHandOverKey(const QString& branchId, const QString& seat);    // "split_cart_{branch}_{seat}"
QString lastPaymentMethodKey(const QString& branchId);                    // "last_payment_method_{branch}"
QString localCartKey(const QString& branchId, const QString& seatKey);    // "cart_{branch}_{seat key}"

// --- the split part ---------------------------------------------------------

// 32-bit FNV-1a over the UTF-16 code units (each unit whole), as 8 lower-case
// hex digits: "" → "811c9dc5", "a" → "e40c292c".
QString fnv1aHashHex(const QString& text);
// How the back end finds a line of a split part: product id, the side ids
// sorted, the price with two decimals and the hash of the notes, joined by
// "__" ("p1__a,b__4.50__811c9dc5").
QString buildSplitIdentifier(const CartItem& line);

// The split part the order screen handed over.
struct SplitHandOver {
    Cart cart;                                  // id "split_{seat}", status "checkout"
    std::vector<CheckoutSplitItem> splitItems;  // one per line, in order
    std::optional<QString> sourceCartId;        // the seat's cart it was taken from
};

// Reads the stored text: an object {"cartId", "items"} or a bare list of
// lines. Each line needs "productId" and "name" (texts), "quantity" (a whole
// number of at least 1) and "price" (a number); "tax" (10 when absent),
// "notes", "printedQuantity" (kept between 0 and the quantity) and
// "selectedSides" are optional. Throws json::FormatError for anything else.
SplitHandOver readSplitHandOver(const QString& text, const QString& seat, const QDateTime& now);

// --- loading ----------------------------------------------------------------

// A cart still "active" (or missing) is read at most this often in all.
inline constexpr int kCartReadsWhileActive = 4;
// The wait before the next read of a cart still "active": attempt × 150 ms.
std::chrono::milliseconds activeCartWait(int attempt);

// A checkout request got no answer (time-out, broken connection) and the
// seat's cart was read again: `booked` when the cart that was paid is gone
// or closed (the invoice exists), `open` when it still waits for payment.
enum class UnansweredCheckout { booked, open };
UnansweredCheckout unansweredCheckoutFromCart(const std::optional<Cart>& current, const QString& paidCartId);
// The wait after a failed read: 500 ms × attempt, at most 2 500 ms.
std::chrono::milliseconds loadRetryDelay(int attempt);

// --- after the checkout -----------------------------------------------------

// A value of the checkout answer as text: a text as it is, another value in
// its JSON form, "" when missing or null.
QString answerText(const json::Value& answer, std::string_view key);

// The sale a card payment starts: the amount in euros, "EUR", the order id
// "order-<ms since epoch>", the title "Bestellung <seat>", one line item per
// cart line with its quantity, and Tap to Pay for a provider id that ends in
// "-tap-to-pay".
PaymentRequest cardSaleRequest(Cents amount, const QString& providerId, const QString& seatTitle,
                               const std::vector<CartItem>& lines, const QDateTime& now);

// The amount the receipt QR code shows: the answer's "total"; when that is
// missing or not above 0, "subtotal" + "tax" when above 0; else the items'
// price × quantity. Numbers may come as texts with a decimal comma. Minus the
// voucher, never below 0.
Cents qrAmountFromAnswer(const json::Value& answer, Cents voucherAmount);

}  // namespace vpos::checkout
