/*
 * Turns amounts, rates, quantities and statuses into the German texts the invoice screens show.
 * The functions keep no state, so they can be called in any order. Money is rounded to whole cents
 * first, so that the sign, the thousands groups and the two decimals all come from the same
 * integer. positionSubtitle is put together from the quantity, money and percent texts.
 */
#include "features/invoices/models/invoice_texts.h"

#include <QStringList>

#include <cmath>

namespace vpos::invoice_texts {

namespace {
const QChar kNoBreakSpace(0x00A0);
}  // namespace

std::int64_t cents(double euros) { return std::llround(euros * 100.0); }

QString money(double euros)
{
    const std::int64_t total = cents(euros);
    // Negating total + 1 and adding the 1 back unsigned keeps even the smallest 64-bit value from
    // overflowing: -5 becomes 4, then 5.
    const std::uint64_t magnitude = total < 0 ? std::uint64_t(-(total + 1)) + 1 : std::uint64_t(total);
    QString whole = QString::number(magnitude / 100);
    // Works from the right, so an insertion does not shift the places still to come: 1234567 is
    // split at 4, then at 1.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, kNoBreakSpace);
    const QString fraction = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (total < 0 ? QStringLiteral("-") : QString()) + QStringLiteral("EUR") + kNoBreakSpace + whole + QLatin1Char(',') +
           fraction;
}

QString percent(double fraction) { return QString::number(std::llround(fraction * 100.0)) + QStringLiteral(" %"); }

QString quantity(double quantity)
{
    // Infinity equals its own trunc, so the finite check is what keeps it away from llround, which
    // has no defined result for it.
    if (std::isfinite(quantity) && quantity == std::trunc(quantity))
        return QString::number(std::llround(quantity));
    return QString::number(quantity, 'f', 2);
}

QString positionSubtitle(const InvoicePosition& position)
{
    QStringList parts;
    const QString amount = (quantity(position.quantity) + QLatin1Char(' ') + position.unit.value_or(QString())).trimmed();
    if (!amount.isEmpty())
        parts << amount;
    parts << QStringLiteral("à ") + money(position.unitPriceNet);
    parts << percent(position.taxRate) + QStringLiteral(" USt");
    return parts.join(QStringLiteral(" · "));
}

QString priceDelta(double percent)
{
    const long long rounded = std::llround(percent);
    QString text = QString::number(rounded);
    // The sign follows the unrounded value: 0.3 gives "+0 %" and -0.3 gives "-0 %", while a
    // rounded -3 already carries its minus.
    if (percent > 0)
        text.prepend(QLatin1Char('+'));
    else if (percent < 0 && rounded == 0)
        text.prepend(QLatin1Char('-'));
    return text + QStringLiteral(" %");
}

QString statusLabel(InvoiceStatus status)
{
    switch (status) {
    case InvoiceStatus::uploaded:
    case InvoiceStatus::scanning:
        return QStringLiteral("Wird erkannt…");
    case InvoiceStatus::scanned:
    case InvoiceStatus::extracted:
        return QStringLiteral("Vorschläge werden vorbereitet…");
    case InvoiceStatus::awaitingConfirmation:
        return QStringLiteral("Bereit zur Prüfung");
    case InvoiceStatus::confirmed:
        return QStringLiteral("Bestätigt");
    case InvoiceStatus::linked:
        return QStringLiteral("Verbucht");
    case InvoiceStatus::rejected:
        return QStringLiteral("Abgelehnt");
    case InvoiceStatus::archived:
        return QStringLiteral("Archiviert");
    case InvoiceStatus::unknown:
        break;
    }
    return QStringLiteral("Unbekannt");
}

QString scanDuration(int milliseconds) { return QString::number(milliseconds / 1000.0, 'f', 1) + QStringLiteral(" s"); }

}  // namespace vpos::invoice_texts
