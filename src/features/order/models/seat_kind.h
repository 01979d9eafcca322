#pragma once
// What kind of seat an order screen works on, told from the seat id as the
// route passes it: a table's key, a full back-end id ("/seat/<key>"),
// "kiosk", "direct-sale", or a special seat ("special-<type>-<branch key>",
// "special-voucher-…", "special-deposit-return-…"). The tests are substring
// tests, so they hold for the key and for the full id alike.
#include <QString>

#include <optional>

namespace vpos::order {

// "direct-sale": the shop counter with warehouse articles.
bool isDirectSaleSeat(const QString& seatId);
// "kiosk" or "direct-sale" (a kiosk-mode branch makes every seat a kiosk too).
bool isKioskSeat(const QString& seatId);
// Contains "special-voucher".
bool isVoucherSaleSeat(const QString& seatId);
// Contains "special-deposit-return" or "deposit-return".
bool isDepositReturnSeat(const QString& seatId);
// Contains "special-", but is neither a voucher sale nor a deposit return.
bool isSpecialBookingSeat(const QString& seatId);

// The booking type of a special seat: the second "-"-separated part of the id
// (after one leading "/seat/" is removed) when the id starts with "special-"
// and that part is one of "eigenverbrauch", "personal", "bruch", "probe",
// "geschenk", "deposit"; none otherwise.
std::optional<QString> specialBookingType(const QString& seatId);

// The id the back end knows the seat by: "/seat/" + the id, or the id as it
// is when it already starts with "/seat/".
QString backendSeatId(const QString& seatId);

}  // namespace vpos::order
