#pragma once
// Money as the screens show it. Two forms are in use:
//
// - the till's short form: "€" directly followed by the amount with two
//   decimals and a decimal comma, no thousands separator, the minus after
//   the euro sign: 12.5 -> "€12,50", -3 -> "€-3,00";
// - the Austrian German currency form of lists and totals: the currency code,
//   a no-break space, digits grouped by three with no-break spaces and a
//   decimal comma, the minus in front: 1234.5 -> "EUR 1 234,50".
//
// Amounts are rounded to cents from the exact value of the double (as a
// fixed-point print of it does), and an amount that rounds to zero never
// shows a minus sign.
#include <QString>

namespace vpos {

// "1234,50", "-3,00": two decimals, decimal comma, no grouping.
QString formatAmount(double amount);

// "€12,50", "€-3,00".
QString formatCurrency(double amount);

// "+€1,50", "-€2,00"; zero as formatCurrency(0), "€0,00".
QString formatSignedCurrency(double amount);

// "EUR\u00A01\u00A0234,50", "-EUR\u00A03,00".
QString formatCurrencyDeAt(double amount);

}  // namespace vpos
