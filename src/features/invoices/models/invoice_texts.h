#pragma once
// The texts of the invoice screens: money in the Austrian format with the
// code "EUR", percentages of fractions, quantities, a line's subtitle, the
// price change against the warehouse article, the status labels and the
// scan time.
#include "features/invoices/models/invoice_records.h"

#include <QString>

#include <cstdint>

namespace vpos::invoice_texts {

// Whole cents, halves away from zero.
std::int64_t cents(double euros);
// "EUR 1 234,50" with no-break spaces after the code and between groups of
// thousands; a negative amount has its minus sign before the code.
QString money(double euros);
// A fraction as a whole percentage, halves away from zero: 0.873 -> "87 %".
QString percent(double fraction);
// A whole quantity without decimals (2), any other with two and a point (2.50).
QString quantity(double quantity);
// Quantity and unit, "à " and the net unit price, and the rate with " % USt",
// joined by " · "; a part that comes out empty is left out.
QString positionSubtitle(const InvoicePosition& position);
// A price change in percent without decimals, "+" in front above zero:
// 12.4 -> "+12 %", -3.2 -> "-3 %", 0 -> "0 %".
QString priceDelta(double percent);
// The status as the banner and the diagnostics name it ("Bereit zur Prüfung").
QString statusLabel(InvoiceStatus status);
// Milliseconds as seconds with one decimal and a point: 2500 -> "2.5 s".
QString scanDuration(int milliseconds);

}  // namespace vpos::invoice_texts
