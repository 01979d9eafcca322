#include "features/checkout/models/checkout_money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace vpos {

namespace {

constexpr qint64 kSaturation = 90'000'000'000'000'000;  // 9e16 units

// Sums and products of cents stay within ±kSaturation instead of wrapping:
// whatever a record holds, a total can never turn into its opposite.
Cents saturated(__int128 value)
{
    return Cents(std::clamp<__int128>(value, -kSaturation, kSaturation));
}

// `value` × 10^decimals, rounded half away from zero on the decimal text of
// the double (its shortest round-trip form), so 1.005 reads as the 1.005 it
// was written as and not as the binary 1.00499999….
qint64 scaledDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0;
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        return 0;
    std::string_view text(buffer, size_t(end - buffer));
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);

    qint64 result = 0;
    for (const char digit : whole) {
        if (result > kSaturation / 10)
            return negative ? -kSaturation : kSaturation;
        result = result * 10 + (digit - '0');
    }
    for (int i = 0; i < decimals; ++i) {
        const int digit = size_t(i) < fraction.size() ? fraction[size_t(i)] - '0' : 0;
        if (result > kSaturation / 10)
            return negative ? -kSaturation : kSaturation;
        result = result * 10 + digit;
    }
    if (size_t(decimals) < fraction.size() && fraction[size_t(decimals)] >= '5')
        ++result;  // half away from zero: the magnitude grows
    result = std::min(result, kSaturation);
    return negative ? -result : result;
}

// a / b rounded half away from zero (b > 0).
qint64 divideRounded(__int128 a, __int128 b)
{
    const bool negative = a < 0;
    const __int128 magnitude = negative ? -a : a;
    const __int128 quotient = (magnitude * 2 + b) / (b * 2);
    return qint64(negative ? -quotient : quotient);
}

}  // namespace

Cents addCents(Cents a, Cents b)
{
    return saturated(__int128(a) + b);
}

Cents centsFromEuros(double euros)
{
    return scaledDecimal(euros, 2);
}

double eurosFromCents(Cents cents)
{
    return double(cents) / 100.0;
}

qint64 rateInTenThousandths(double rate)
{
    return scaledDecimal(rate, 4);
}

Cents taxContainedIn(Cents gross, double rate)
{
    const qint64 scaledRate = rateInTenThousandths(rate);
    if (scaledRate <= 0)
        return 0;
    // gross × rate / (100 + rate) with the rate in ten-thousandths of a percent.
    return divideRounded(__int128(gross) * scaledRate, __int128(1'000'000) + scaledRate);
}

Cents unitCentsWithSides(const CartItem& line)
{
    Cents unit = centsFromEuros(line.price);
    if (line.sides) {
        for (const CartItemSide& side : *line.sides)
            unit = addCents(unit, centsFromEuros(side.price));
    }
    return unit;
}

Cents lineTotalCents(const CartItem& line)
{
    return saturated(__int128(unitCentsWithSides(line)) * line.quantity);
}

Cents CheckoutTotals::taxTotal() const
{
    Cents sum = 0;
    for (const TaxRateTotal& entry : taxByRate)
        sum = addCents(sum, entry.tax);
    return sum;
}

std::optional<TaxRateTotal> CheckoutTotals::rate(double rate) const
{
    for (const TaxRateTotal& entry : taxByRate) {
        if (entry.rate == rate)
            return entry;
    }
    return std::nullopt;
}

CheckoutTotals calculateTotals(const std::vector<CartItem>& lines)
{
    CheckoutTotals totals;
    for (const CartItem& line : lines) {
        const Cents gross = lineTotalCents(line);
        auto entry = std::find_if(totals.taxByRate.begin(), totals.taxByRate.end(),
                                  [&](const TaxRateTotal& e) { return e.rate == line.tax; });
        if (entry == totals.taxByRate.end()) {
            totals.taxByRate.push_back({.rate = line.tax});
            entry = totals.taxByRate.end() - 1;
        }
        entry->gross = addCents(entry->gross, gross);
        totals.gross = addCents(totals.gross, gross);
    }
    // The tax is taken from each rate's sum once, so the rows of a receipt
    // (net, one tax row per rate, total) add up without a stray cent.
    for (TaxRateTotal& entry : totals.taxByRate)
        entry.tax = taxContainedIn(entry.gross, entry.rate);
    totals.net = addCents(totals.gross, -totals.taxTotal());
    return totals;
}

Cents amountDue(const CheckoutTotals& totals, Cents voucherAmount)
{
    return std::max(addCents(totals.gross, -voucherAmount), kLowestAmountDue);
}

std::optional<Cents> parseEuroInput(const QString& text)
{
    QString normalized = text.trimmed();
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    if (normalized.isEmpty())
        return std::nullopt;
    // Digits with at most one decimal point, nothing else: "1e3", "0x10" and
    // "inf" are no amounts a cashier types.
    bool seenPoint = false;
    bool seenDigit = false;
    for (const QChar c : normalized) {
        if (c == QLatin1Char('.')) {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            seenDigit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return centsFromEuros(value);
}

Cents splitTotal(const std::vector<PaymentSplitEntry>& entries)
{
    Cents sum = 0;
    for (const PaymentSplitEntry& entry : entries)
        sum = addCents(sum, entry.amount);
    return sum;
}

Cents splitRemaining(const std::vector<PaymentSplitEntry>& entries, Cents due)
{
    return std::max<Cents>(addCents(due, -splitTotal(entries)), 0);
}

bool splitPaymentsValid(bool splitPaymentOn, const std::vector<PaymentSplitEntry>& entries, Cents due)
{
    if (!splitPaymentOn || entries.empty())
        return false;
    for (const PaymentSplitEntry& entry : entries) {
        if (!entry.paymentMethod)
            return false;
    }
    return splitTotal(entries) == due;
}

Cents halfOf(Cents due)
{
    return due / 2;
}

}  // namespace vpos
