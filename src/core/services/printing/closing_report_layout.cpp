#include "core/services/printing/layouts.h"

#include <cmath>
#include <stdexcept>

namespace vpos::layout {

using namespace escpos;

namespace {

QString formatLine(const QString& label, const QString& value, const PrinterProfile& p)
{
    const int w = p.totalsLabelWidth();
    return padRight(cutWithEllipsis(label, w), w) + padLeft(value, p.priceWidth + 2);
}

QString euro(double amount)
{
    return QStringLiteral("€") + formatPrice(amount);
}

QDateTime periodDate(const QString& text, const char* which)
{
    const QDateTime parsed = parseIsoDateTime(text);
    if (!parsed.isValid())
        throw std::invalid_argument(std::string("invalid ") + which + " date: " + text.toStdString());
    return parsed;
}

}  // namespace

QByteArray buildClosingReport(const ClosingReportData& d, const PrinterProfile& p, const QDateTime& today)
{
    Builder out;
    out.initialize();
    out.selectCodePage858();

    out.text(d.title, style::centerBoldDouble);
    if (d.branchName && !d.branchName->isEmpty())
        out.text(*d.branchName, style::center);
    out.feed(1);
    out.rule(p);

    const QDateTime closingDate = parseIsoDateTime(d.closingDate);
    out.text(QStringLiteral("Datum: ") + formatDate(closingDate.isValid() ? closingDate : today), style::left);
    if (d.fromDate && d.toDate) {
        const QDateTime from = periodDate(*d.fromDate, "from");
        const QDateTime to = periodDate(*d.toDate, "to");
        out.text(QStringLiteral("Zeitraum: ") + formatDate(from) + QStringLiteral(" - ") + formatDate(to), style::left);
    }
    out.rule(p);

    const ClosingTotals& t = d.totals;
    out.text(formatLine(QStringLiteral("Umsatz:"), euro(t.revenue), p), style::leftBold);
    out.text(formatLine(QStringLiteral("MwSt:"), euro(t.tax), p), style::left);
    if (t.tips > 0)
        out.text(formatLine(QStringLiteral("Trinkgeld:"), euro(t.tips), p), style::left);
    if (t.cancelledAmount > 0)
        out.text(formatLine(QStringLiteral("Storno:"), euro(t.cancelledAmount), p), style::left);
    out.text(formatLine(QStringLiteral("Bestellungen:"), QString::number(t.orderCount), p), style::left);
    if (t.cancelledCount > 0)
        out.text(formatLine(QStringLiteral("Storniert:"), QString::number(t.cancelledCount), p), style::left);
    out.rule(p);

    auto section = [&](const char16_t* heading, const auto& rows, auto&& lineOf) {
        if (rows.empty())
            return;
        out.text(heading, style::leftBold);
        for (const auto& row : rows) {
            const auto [label, value] = lineOf(row);
            out.text(formatLine(label, value, p), style::left);
        }
        out.rule(p);
    };
    section(u"ZAHLUNGSARTEN", d.paymentSummaries, [](const ClosingPaymentSummary& r) {
        const QString value = r.amount < 0 ? QStringLiteral("-€") + formatPrice(std::fabs(r.amount)) : euro(r.amount);
        return std::pair{r.paymentMethod + QStringLiteral(" (") + QString::number(r.count) + QLatin1Char(')'), value};
    });
    section(u"STEUER", d.taxSummaries, [](const ClosingTaxSummary& r) {
        return std::pair{QStringLiteral("MwSt ") + QString::number(std::llround(r.rate)) + QStringLiteral("%:"), euro(r.amount)};
    });
    section(u"MITARBEITER", d.staffSummaries, [](const ClosingStaffSummary& r) {
        return std::pair{r.staffName + QStringLiteral(" (") + QString::number(r.orderCount) + QLatin1Char(')'), euro(r.amount)};
    });
    section(u"ARTIKELGRUPPEN", d.categorySummaries, [](const ClosingCategorySummary& r) {
        return std::pair{r.categoryName + QStringLiteral(" (") + QString::number(r.totalQuantity) + QLatin1Char(')'), euro(r.amount)};
    });

    out.cut();
    return out.take();
}

}  // namespace vpos::layout
