/*
 * Turns doubles into money text. The forms all build on one rounding to two decimals, so they
 * agree on the cents.
 */
#include "core/utils/currency_format.h"

#include <cmath>

namespace vpos {

namespace {

const QChar kNoBreakSpace(0x00A0);

// The amount rounded to two decimals, as digits with a decimal point; a value
// that rounds to zero loses its sign.
QString fixedTwo(double amount)
{
    // NaN and infinity have no digits to show and are printed as zero.
    if (!std::isfinite(amount))
        amount = 0;
    QString text = QString::number(amount, 'f', 2);
    // -0.004 prints as "-0.00" and is cut to "0.00".
    if (text.startsWith(QLatin1Char('-')) && text.mid(1) == QLatin1String("0.00"))
        text.remove(0, 1);
    return text;
}

}  // namespace

QString formatAmount(double amount)
{
    QString text = fixedTwo(amount);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString formatCurrency(double amount)
{
    return QStringLiteral("€") + formatAmount(amount);
}

QString formatSignedCurrency(double amount)
{
    const QString magnitude = formatCurrency(std::fabs(amount));
    // 0.004 is above zero, yet its magnitude reads "€0,00"; comparing the text as well keeps a
    // plus from standing before a zero.
    if (amount == 0 || magnitude == QStringLiteral("€0,00"))
        return magnitude;
    return (amount > 0 ? QStringLiteral("+") : QStringLiteral("-")) + magnitude;
}

QString formatCurrencyDeAt(double amount)
{
    QString text = fixedTwo(amount);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = text.left(point);
    const QString cents = text.mid(point + 1);

    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // In "1234" the gap falls at i = 1, where three digits remain; i > 0 keeps "123" from
        // starting with one.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += kNoBreakSpace;
        grouped += whole[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + QStringLiteral("EUR") + kNoBreakSpace + grouped +
           QLatin1Char(',') + cents;
}

}  // namespace vpos
