#pragma once
// The money of a checkout in whole cents: line totals, the gross total, the
// tax contained per rate, the net total, the amount due after a voucher and
// the parts of a split payment. Records carry euros as doubles; everything
// here turns them into cents once (as the decimal number they were written
// as) and adds cents from then on, so the rows a receipt shows always add up:
// net total + every rate's tax = gross total, to the cent.
#include "core/models/cart.h"
#include "core/services/payment/payment_method.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace vpos {

using Cents = qint64;

// The euro amount as whole cents, rounded half away from zero on the decimal
// number the double stands for (its shortest text): 25.004 → 2500, 0.125 →
// 13, 1.005 → 101, -0.125 → -13. Not a finite number: 0. Amounts beyond
// ±9e16 cents saturate.
Cents centsFromEuros(double euros);
double eurosFromCents(Cents cents);
// a + b, held within the same ±9e16 cents instead of wrapping around.
Cents addCents(Cents a, Cents b);

// The tax rate in ten-thousandths of a percent (19 → 190000, 5.5 → 55000),
// read like centsFromEuros but to four decimals.
qint64 rateInTenThousandths(double rate);

// Tax contained in a gross amount at a rate in percent: gross × rate / (100 +
// rate), rounded half away from zero; 0 for a rate of 0 or less.
Cents taxContainedIn(Cents gross, double rate);

// One unit of a line with its sides, in cents (each price rounded on its own,
// as the receipt shows it: "2x à 4,80").
Cents unitCentsWithSides(const CartItem& line);
// unitCentsWithSides × quantity.
Cents lineTotalCents(const CartItem& line);

// What the lines of one tax rate add up to.
struct TaxRateTotal {
    double rate = 0;   // percent, as the lines carry it
    Cents gross = 0;
    Cents tax = 0;     // contained in gross, rounded once per rate
    Cents net() const { return gross - tax; }
    bool operator==(const TaxRateTotal&) const = default;
};

struct CheckoutTotals {
    Cents net = 0;
    Cents gross = 0;
    // One entry per rate in the order the rates first occur among the lines
    // (a rate of 0 gets an entry with tax 0).
    std::vector<TaxRateTotal> taxByRate;

    Cents taxTotal() const;
    // The entry of `rate`, or none.
    std::optional<TaxRateTotal> rate(double rate) const;
    bool operator==(const CheckoutTotals&) const = default;
};

// Totals of the lines: per rate the gross sum, its contained tax and net;
// net total = gross total - the taxes. Lines with negative amounts (deposit
// returns) give negative figures the same way. No lines: all zero.
CheckoutTotals calculateTotals(const std::vector<CartItem>& lines);

// The lowest amount due: a voucher can never take a bill below -999 999,00.
inline constexpr Cents kLowestAmountDue = -99'999'900;

// gross − voucher, never below kLowestAmountDue.
Cents amountDue(const CheckoutTotals& totals, Cents voucherAmount);

// An amount the cashier typed ("12,5", "12.50", " 3 "): its cents; none for
// an empty text, text that is no number and negative amounts.
std::optional<Cents> parseEuroInput(const QString& text);

// One part of a split payment: a method (none until the cashier picks one)
// and its amount in whole cents.
struct PaymentSplitEntry {
    std::optional<PaymentMethod> paymentMethod;
    Cents amount = 0;
    bool operator==(const PaymentSplitEntry&) const = default;
};

// The sum of every entry's amount, with or without a method.
Cents splitTotal(const std::vector<PaymentSplitEntry>& entries);
// What is still to be distributed: due − split total, never below 0.
Cents splitRemaining(const std::vector<PaymentSplitEntry>& entries, Cents due);
// The parts may be paid: split payment on, at least one entry, each with a
// method, and the amounts add up to the amount due exactly.
bool splitPaymentsValid(bool splitPaymentOn, const std::vector<PaymentSplitEntry>& entries, Cents due);
// Half the amount due, to the cent; an odd cent stays out (10,01 → 5,00), so
// two halves never come to more than the amount due.
Cents halfOf(Cents due);

}  // namespace vpos
