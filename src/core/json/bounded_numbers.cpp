/*
 * Reads counts and euro amounts through a RecordReader and refuses values outside fixed limits.
 * The reader settles presence and type first; then a range test here calls its fail(), which
 * throws a FormatError naming the key. Optional forms give an absent or null field back as
 * nullopt, unchecked.
 */
#include "core/json/bounded_numbers.h"

namespace vpos::json {

namespace {

QString quantityProblem(bool signedCount)
{
    return QStringLiteral("Menge außerhalb des erlaubten Bereichs (%1 bis 1.000.000)")
        .arg(signedCount ? QStringLiteral("±1") : QStringLiteral("1"));
}

}  // namespace

void checkQuantity(const RecordReader& r, std::string_view key, int quantity)
{
    if (quantity < 1 || quantity > kMaxQuantity)
        r.fail(key, quantityProblem(false));
}

void checkUnitCount(const RecordReader& r, std::string_view key, int count)
{
    if (count < 0 || count > kMaxQuantity)
        r.fail(key, QStringLiteral("Anzahl außerhalb des erlaubten Bereichs (0 bis 1.000.000)"));
}

int requiredQuantity(const RecordReader& r, std::string_view key)
{
    const int quantity = r.requiredInt(key);
    checkQuantity(r, key, quantity);
    return quantity;
}

std::optional<int> optionalUnitCount(const RecordReader& r, std::string_view key)
{
    const std::optional<int> count = r.optionalInt(key);
    if (count)
        checkUnitCount(r, key, *count);
    return count;
}

std::optional<int> optionalSignedQuantity(const RecordReader& r, std::string_view key)
{
    const std::optional<int> quantity = r.optionalInt(key);
    // Zero is refused although it lies between the limits: -3 and 3 pass, 0 and -1000001 fail.
    if (quantity && (*quantity == 0 || *quantity < -kMaxQuantity || *quantity > kMaxQuantity))
        r.fail(key, quantityProblem(true));
    return quantity;
}

double requiredAmount(const RecordReader& r, std::string_view key)
{
    const double value = r.requiredNumber(key);
    // Negated so that NaN, for which both comparisons are false, is refused too.
    if (!(value >= -kMaxAmount && value <= kMaxAmount))
        r.fail(key, QStringLiteral("Betrag außerhalb des erlaubten Bereichs (±10.000.000 €)"));
    return value;
}

std::optional<double> optionalAmount(const RecordReader& r, std::string_view key)
{
    // Only settles presence, though a wrong type already throws here; the second read checks the
    // range.
    if (!r.optionalNumber(key))
        return std::nullopt;
    return requiredAmount(r, key);
}

double amount(const RecordReader& r, std::string_view key, double fallback)
{
    // The fallback is returned as given, without a range check.
    return optionalAmount(r, key).value_or(fallback);
}

}  // namespace vpos::json
